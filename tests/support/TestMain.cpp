// The main of each test folder's executable: runs the test file named by the
// first argument.

#include "TestSupport.h"

int main(int argc, char *argv[])
{
    return testsupport::runRegisteredTest(argc, argv);
}

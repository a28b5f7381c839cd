#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane Pro"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    return 0;
}

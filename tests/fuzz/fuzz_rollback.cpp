// The rollback file a cut-off write leaves beside a datafile, on arbitrary
// contents: what it reads is a rollback whose runs lie in order inside the
// file's old size, and written out again it reads back the same.

#include "model/DatafileInPlace.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<DatafileInPlace::Rollback> rollback = DatafileInPlace::readRollback(bytes);
    if (!rollback)
        return 0;
    qint64 end = 0;
    for (const DatafileInPlace::Run &run : rollback->runs) {
        if (run.at < end || run.length != run.bytes.size() || run.at + run.length > rollback->size)
            std::abort();
        end = run.at + run.length;
    }
    const QByteArray again = DatafileInPlace::rollbackContents(*rollback);
    if (again != bytes.toByteArray())
        std::abort();
    return 0;
}

/*
 * Passes a written file and the snapshot it was made from to at most one taker. Everything that
 * removes them goes through takeContents, which empties both under the mutex and marks the copy
 * withdrawn, so a later setFile stores nothing. Comparing and releasing happen after the mutex is
 * free.
 */
#include "DatafileCheckedCopy.h"

#include "BackgroundRelease.h"
#include "DatafileSnapshot.h"
#include "plist/AtomicFile.h"

DatafileCheckedCopy::DatafileCheckedCopy(const QString &path, const QString &typeName)
    : m_path(path), m_typeName(typeName)
{
}

// Defined here because the header only declares the type its unique_ptr must delete.
DatafileCheckedCopy::~DatafileCheckedCopy() = default;

void DatafileCheckedCopy::setFile(std::shared_ptr<const DatafileSnapshot> snapshot,
                                  std::unique_ptr<AtomicFile::Kept> file)
{
    std::lock_guard lock(m_mutex);
    if (m_withdrawn)
        return;
    m_snapshot = std::move(snapshot);
    m_file = std::move(file);
}

DatafileCheckedCopy::Contents DatafileCheckedCopy::takeContents()
{
    std::lock_guard lock(m_mutex);
    m_withdrawn = true;
    return {std::move(m_file), std::move(m_snapshot)};
}

void DatafileCheckedCopy::withdraw()
{
    Contents contents = takeContents();
    contents.file.reset();
    // A picture of a large datafile takes a moment to let go of.
    BackgroundRelease::release(std::move(contents.snapshot));
}

std::unique_ptr<AtomicFile::Kept> DatafileCheckedCopy::takeFor(const QString &path, const QString &typeName,
                                                               const DatafileSnapshot &snapshot)
{
    Contents contents = takeContents();
    // The file is tested first, since before setFile the snapshot is null as well.
    const bool same = contents.file && path == m_path && typeName == m_typeName &&
                      contents.snapshot->holdsTheSameAs(snapshot);
    BackgroundRelease::release(std::move(contents.snapshot));
    if (!same)
        contents.file.reset();
    return std::move(contents.file);
}

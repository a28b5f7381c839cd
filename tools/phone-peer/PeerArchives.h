#pragma once

// The reply to LIST: a keyed archive whose root is a mutable array of
// dictionaries, each with "title" (a datafile's name without its extension),
// as binary or XML property list; and broken archives for tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace peer {

QByteArray listArchive(const QStringList &titles, bool xml);

// "cycle" (the root array holds itself), "range" (a reference past the objects),
// "deep" (arrays nested 100 deep), "wrongroot" (the root is a dictionary),
// "nontitle" (entries without "title"), "class" (an entry of a foreign class).
// Empty for an unknown kind.
QByteArray badListArchive(const QString &kind);
QStringList badListArchiveKinds();

}  // namespace peer

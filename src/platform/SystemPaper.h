#pragma once

// The paper this system prints on when no printer says which: the one named by
// PAPERSIZE, else by the file PAPERCONF names, else by /etc/papersize (as the
// system's paper tools read them), else the locale's paper (LC_PAPER).

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <QStringView>

#include <optional>

namespace SystemPaper {

// Nothing when none of them names a paper this knows.
std::optional<QPageSize> configured();

// The paper a name of that configuration stands for ("a4", "Letter"); nothing
// for a name this does not know.
std::optional<QPageSize> fromName(QStringView name);

// The name a paper configuration file gives: its first line that is neither
// blank nor a comment, trimmed.
QString nameInConfig(const QByteArray &text);

}  // namespace SystemPaper

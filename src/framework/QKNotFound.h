#pragma once

#include <QtGlobal>

#include <limits>

// The index that index queries answer for "not found".
inline constexpr qint64 QKNotFound = std::numeric_limits<qint64>::max();

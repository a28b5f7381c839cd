#pragma once

// How a failed comparison prints property-list values, so that QCOMPARE says what
// it saw: QCOMPARE finds toString() beside the type, QCOMPARE_EQ/_NE and qDebug()
// use the QDebug operator. Containers print their contents; the shared pointers
// that hold them print their address too, since comparing them compares identity.

#include "plist/Value.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

namespace plist {

inline QString printed(const Value &value)
{
    return value.debugString();
}

inline QString printed(const Date &date)
{
    return date.toDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" (")
        + QString::number(date.secondsSinceReference, 'g', 17) + QStringLiteral(" s after 2001)");
}

inline QString printed(const Array &array)
{
    return printed(Value(array.mutableCopy()));
}

inline QString printed(const Dictionary &dictionary)
{
    return printed(Value(dictionary.mutableCopy()));
}

template<class Container>
QString printedShared(const std::shared_ptr<Container> &container)
{
    if (!container)
        return QStringLiteral("null");
    return QStringLiteral("0x%1 ").arg(quintptr(container.get()), 0, 16) + printed(*container);
}
inline QString printed(const ArrayPtr &array)
{
    return printedShared(array);
}
inline QString printed(const DictionaryPtr &dictionary)
{
    return printedShared(dictionary);
}

// One pair for each type above; exact types only, so nothing converts into a Value.
#define NORVANE_PRINTS(Type)                                          \
    inline char *toString(const Type &value)                           \
    {                                                                  \
        return qstrdup(printed(value).toUtf8().constData());           \
    }                                                                  \
    inline QDebug operator<<(QDebug debug, const Type &value)          \
    {                                                                  \
        QDebugStateSaver saver(debug);                                 \
        debug.noquote().nospace() << printed(value);                   \
        return debug;                                                  \
    }
NORVANE_PRINTS(Value)
NORVANE_PRINTS(Date)
NORVANE_PRINTS(Array)
NORVANE_PRINTS(Dictionary)
NORVANE_PRINTS(ArrayPtr)
NORVANE_PRINTS(DictionaryPtr)

}  // namespace plist

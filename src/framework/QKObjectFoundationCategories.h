#pragma once

// Small helpers for any object. Calling an operation chosen by name has no
// counterpart here: callers hand over the function itself (a lambda or a
// pointer to member) to the operations that take one.

#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace QKObjectFoundationCategories {

// Stores the value into the out-parameter.
template<class T, class V>
void setTo(T &out, V &&value)
{
    out = std::forward<V>(value);
}

// The same, except that nothing (a null pointer or an empty optional) leaves the
// out-parameter untouched unless nilAllowed.
template<class T>
void setToNilAllowed(std::shared_ptr<T> &out, const std::shared_ptr<T> &value, bool nilAllowed)
{
    if (value || nilAllowed)
        out = value;
}
template<class T>
void setToNilAllowed(std::optional<T> &out, const std::optional<T> &value, bool nilAllowed)
{
    if (value || nilAllowed)
        out = value;
}

// YES when the object is of a proper subclass of Class: a kind of it, not exactly it.
template<class Class, class T>
bool isReallySubclassOfClass(const T &object)
{
    // Already a kind of Class by its static type: only the dynamic type decides.
    if constexpr (std::is_base_of_v<Class, T>)
        return typeid(object) != typeid(Class);
    else
        return dynamic_cast<const Class *>(&object) != nullptr && typeid(object) != typeid(Class);
}

}  // namespace QKObjectFoundationCategories

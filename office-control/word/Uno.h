#pragma once

// What the Word and Writer controls share of UNO: the generated API headers
// they use, and small helpers the shipped headers keep for LibreOffice's own
// build (a Sequence from a list, an upcast between references).

#include <initializer_list>
#include <string>
#include <utility>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include "office-control/Control.h"

namespace zarn::office {
using ::rtl::OString;
using ::rtl::OUString;
} // namespace zarn::office

namespace zarn::office::uno {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

OUString fromUtf8(const std::string& s);
std::string toUtf8(const OUString& s);

template <typename T>
Sequence<T> seq(std::initializer_list<T> items)
{
    Sequence<T> s(sal_Int32(items.size()));
    T* out = s.getArray();
    for (const T& item : items)
        *out++ = item;
    return s;
}

css::beans::PropertyValue prop(const char* name, const Any& value);

// Another interface of the same object; throws when it has none.
template <typename To, typename From>
Reference<To> as(const Reference<From>& from)
{
    return Reference<To>(from, UNO_QUERY_THROW);
}

// Another interface of the same object, or null.
template <typename To, typename From>
Reference<To> query(const Reference<From>& from)
{
    return Reference<To>(from, UNO_QUERY);
}

template <typename T>
T property(const Reference<css::beans::XPropertySet>& set, const char* name)
{
    T value{};
    set->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    return value;
}

void setProperty(const Reference<css::beans::XPropertySet>& set, const char* name, const Any& value);

// A file: URL for a local path (made absolute), and back.
OUString fileUrl(const std::string& path);
std::string systemPath(const OUString& url);

// The Failure a UNO exception stands for.
Failure failureOf(const css::uno::Exception& e);

} // namespace zarn::office::uno

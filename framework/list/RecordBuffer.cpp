/*
 * Owns one record whose concrete type is known only through a RecordType table of create, destroy
 * and copy functions. It also converts fields of table records to and from FieldValue. Columns are
 * reached by their byte offset and kind, so readColumn, writeColumn and blankValue work on any
 * record the column list describes. The value helpers let writeColumn accept a value of another
 * kind.
 */
#include "framework/list/RecordBuffer.h"

#include <cstdio>
#include <cstdlib>

namespace zarn {

namespace {

template <class M>
const M& member(const void* rec, const TableDef::Column& c)
{
    // Reinterprets the bytes at the column's offset as M; readColumn and writeColumn pick M by
    // switching on c.kind.
    return *reinterpret_cast<const M*>(static_cast<const char*>(rec) + c.offset);
}

template <class M>
M& member(void* rec, const TableDef::Column& c)
{
    return *reinterpret_cast<M*>(static_cast<char*>(rec) + c.offset);
}

QString rightTrimmed(const QString& s)
{
    // Only trailing whitespace is dropped: "AB  " gives "AB", while " AB" stays as it is.
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

int64_t integerOf(const FieldValue& v)
{
    // A decimal gives its whole part, or 0 when unitsAt fails. Text that does not parse gives 0. A
    // real is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (v.isDecimal()) {
        int64_t whole = 0;
        return v.decimal().unitsAt(0, whole) ? whole : 0;
    }
    if (v.isText())
        return v.text().trimmed().toLongLong();
    if (v.isReal())
        return static_cast<int64_t>(v.real());
    return v.integer();
}

Decimal decimalOf(const FieldValue& v, int scale)
{
    if (v.isDecimal())
        return v.decimal().rounded(scale);
    if (v.isText())
        return Decimal::fromText(v.text().trimmed()).value_or(Decimal(0, 0)).rounded(scale);
    return Decimal::fromWhole(integerOf(v), scale);
}

} // namespace

RecordBuffer& RecordBuffer::operator=(const RecordBuffer& o)
{
    if (this == &o)
        return *this;
    // A buffer of another type, or one with no record, is rebuilt as a copy of `o`. Otherwise the
    // record is copied in place and keeps its address.
    if (m_type != o.m_type || !m_rec) {
        RecordBuffer copy(o);
        return *this = std::move(copy);
    }
    if (o.m_rec)
        m_type->copy(m_rec, o.m_rec);
    return *this;
}

RecordBuffer& RecordBuffer::operator=(RecordBuffer&& o) noexcept
{
    if (this != &o) {
        // The source keeps its type pointer but loses its record, so it reads as null afterwards.
        if (m_rec)
            m_type->destroy(m_rec);
        m_type = o.m_type;
        m_rec = o.m_rec;
        o.m_rec = nullptr;
    }
    return *this;
}

RecordBuffer::~RecordBuffer()
{
    if (m_rec)
        m_type->destroy(m_rec);
}

void RecordBuffer::clear()
{
    if (!m_type)
        return;
    // A freshly created record is copied over the one held, so the address get() returned stays
    // valid.
    void* fresh = m_type->create();
    m_type->copy(m_rec, fresh);
    m_type->destroy(fresh);
}

void RecordBuffer::checkType(const std::type_info& wanted) const
{
    if (!m_type || !m_rec || m_type->type != std::type_index(wanted)) {
        std::fprintf(stderr, "zarn: a list's record read as %s\n", wanted.name());
        std::abort();
    }
}

FieldValue readColumn(const TableDef::Column& c, const void* rec)
{
    switch (c.kind) {
    case FieldKind::Byte: return member<uint8_t>(rec, c);
    case FieldKind::Short: return member<int16_t>(rec, c);
    case FieldKind::UShort: return member<uint16_t>(rec, c);
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: return member<int32_t>(rec, c);
    case FieldKind::ULong: return member<uint32_t>(rec, c);
    case FieldKind::Text:
    case FieldKind::Memo: return rightTrimmed(member<QString>(rec, c));
    case FieldKind::Decimal: return member<Decimal>(rec, c);
    case FieldKind::Real: return member<double>(rec, c);
    case FieldKind::Blob: return member<QByteArray>(rec, c);
    }
    return {};
}

void writeColumn(const TableDef::Column& c, void* rec, const FieldValue& v)
{
    switch (c.kind) {
    // Integers are narrowed by plain casts, so 300 written to a Byte column stores 44. A Real
    // column takes a non-real value through integerOf, so a decimal 2.75 stores 2.0.
    case FieldKind::Byte: member<uint8_t>(rec, c) = static_cast<uint8_t>(integerOf(v)); break;
    case FieldKind::Short: member<int16_t>(rec, c) = static_cast<int16_t>(integerOf(v)); break;
    case FieldKind::UShort: member<uint16_t>(rec, c) = static_cast<uint16_t>(integerOf(v)); break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: member<int32_t>(rec, c) = static_cast<int32_t>(integerOf(v)); break;
    case FieldKind::ULong: member<uint32_t>(rec, c) = static_cast<uint32_t>(integerOf(v)); break;
    case FieldKind::Text:
    case FieldKind::Memo: member<QString>(rec, c) = v.isText() ? v.text() : v.toDisplay(); break;
    case FieldKind::Decimal: member<Decimal>(rec, c) = decimalOf(v, c.scale); break;
    case FieldKind::Real: member<double>(rec, c) = v.isReal() ? v.real() : double(integerOf(v)); break;
    case FieldKind::Blob: member<QByteArray>(rec, c) = v.bytes(); break;
    }
}

FieldValue blankValue(const TableDef::Column& c)
{
    switch (c.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: return QString();
    case FieldKind::Decimal: return Decimal(0, c.scale);
    case FieldKind::Real: return 0.0;
    case FieldKind::Blob: return QByteArray();
    default: return int64_t{0};
    }
}

} // namespace zarn

#pragma once

#include <typeindex>
#include <typeinfo>

#include "dictionary/FieldValue.h"
#include "dictionary/TableDecl.h"

namespace zarn {

// What a list needs to know of the type of the records it holds.
struct RecordType {
    std::type_index type;
    void* (*create)();
    void (*destroy)(void*);
    void (*copy)(void* to, const void* from);

    template <class T>
    static const RecordType& of()
    {
        static const RecordType t{typeid(T), []() -> void* { return new T(); },
                                  [](void* p) { delete static_cast<T*>(p); },
                                  [](void* to, const void* from) {
                                      *static_cast<T*>(to) = *static_cast<const T*>(from);
                                  }};
        return t;
    }
};

// One record of a list's source, owned, of the type the source was made for:
// the record "in the buffers" that the list's hooks read and change.
class RecordBuffer {
public:
    RecordBuffer() = default;
    explicit RecordBuffer(const RecordType& type) : m_type(&type), m_rec(type.create()) {}
    RecordBuffer(const RecordBuffer& o) : m_type(o.m_type), m_rec(o.m_type ? o.m_type->create() : nullptr)
    {
        if (m_rec)
            m_type->copy(m_rec, o.m_rec);
    }
    RecordBuffer(RecordBuffer&& o) noexcept : m_type(o.m_type), m_rec(o.m_rec) { o.m_rec = nullptr; }
    RecordBuffer& operator=(const RecordBuffer& o);
    RecordBuffer& operator=(RecordBuffer&& o) noexcept;
    ~RecordBuffer();

    bool isNull() const { return m_rec == nullptr; }
    const RecordType* type() const { return m_type; }
    void* get() { return m_rec; }
    const void* get() const { return m_rec; }

    // The record as its type; a wrong type is a programming error and stops the program.
    template <class T>
    T& as()
    {
        checkType(typeid(T));
        return *static_cast<T*>(m_rec);
    }
    template <class T>
    const T& as() const
    {
        checkType(typeid(T));
        return *static_cast<const T*>(m_rec);
    }

    // A record as the type makes it (no defaults of a table applied).
    void clear();
    // Copies another record of the same type in.
    void assign(const void* from) { m_type->copy(m_rec, from); }

private:
    void checkType(const std::type_info& wanted) const;

    const RecordType* m_type = nullptr;
    void* m_rec = nullptr;
};

// A field of a table record by its column; texts without trailing blanks.
FieldValue readColumn(const TableDef::Column& column, const void* rec);
// Sets a field from a value of any kind, converted to the column's type.
void writeColumn(const TableDef::Column& column, void* rec, const FieldValue& value);
// The value a column holds when it is blank: '' for texts, 0 at the column's scale for numbers.
FieldValue blankValue(const TableDef::Column& column);

} // namespace zarn

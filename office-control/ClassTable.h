#pragma once

#include <cstdint>
#include <vector>

// The classes of the library and their members: what a host can create and
// call. One row per member gives its name, dispatch id, declared result and
// parameters (with the default of an optional one) and how its failures are
// reported. The dispatch layer (Control) converts arguments from this table
// before a member runs, so no member sees a value of the wrong type.

namespace zarn::office {

class Control;

enum class Type { Boolean, Byte, Integer, Long, String, Variant };

enum class OnError {
    Label,  // a message: the member's label followed by the description; the failure value
    Silent, // the failure value without a message
    None,   // the call fails and carries the error's number and description
};

struct Param {
    const char* name;
    Type type;
    bool optional = false;
    int32_t number = 0;    // default of an optional numeric or Boolean parameter
    const char* text = ""; // default of an optional String parameter
};

struct Member {
    const char* name;
    int32_t dispId;
    Type result;
    std::vector<Param> params;
    OnError onError;
    const char* label = "";
};

struct ClassEntry {
    const char* classId;
    const char* progId;
    const char* name;
    const std::vector<Member>* members;
    Control* (*make)(const ClassEntry& entry);
};

const std::vector<ClassEntry>& classTable();
const ClassEntry* findClassId(const char* classId);
const ClassEntry* findProgId(const char* progId);

} // namespace zarn::office

#pragma once

#include <memory>

namespace zarn {

class AppErrorClass;
class AppUtilityClass;
class CurrencyTranslatorClass;

// The process-wide objects of start-up. main() makes one set and installs it
// for the length of the run:
//
//     ProcessObjects objects;
//     installProcessObjects(&objects);
//
// A set that is destroyed while installed uninstalls itself. When none is
// installed (tools, tests) the accessors make a default set on first use.
struct ProcessObjects {
    ProcessObjects();
    ~ProcessObjects();
    ProcessObjects(const ProcessObjects&) = delete;
    ProcessObjects& operator=(const ProcessObjects&) = delete;

    std::unique_ptr<AppUtilityClass> utility;
    std::unique_ptr<AppErrorClass> errors;
    std::unique_ptr<CurrencyTranslatorClass> translator;
};

// Installs objects (nullptr: back to the default set).
void installProcessObjects(ProcessObjects* objects);

AppUtilityClass& AppUtility();
AppErrorClass& GlobalErrors();
CurrencyTranslatorClass& Translator();

} // namespace zarn

#pragma once
// What the window and its print module share: the module's file and its
// one entry.

#include "analysis/analysis.h"

#include <string>

class QWidget;

namespace tallimer {

// Where the module lies, from the folder of the program that loads it.
constexpr const char* kPrintModuleFromProgram = TALLIMER_PRINT_MODULE;
constexpr const char* kPrintModuleEntry = "tallimer_print_class";

// Asks for a printer with the print dialog over parent and prints the
// class's page on it; false, with error set, when printing failed; true
// when it printed or the user cancelled.
using PrintModuleEntry = bool (*)(QWidget* parent, const analysis::Analysis& analysis, std::string& error);

} // namespace tallimer

extern "C" [[gnu::visibility("default")]] bool tallimer_print_class(QWidget* parent,
                                                               const tallimer::analysis::Analysis& analysis,
                                     std::string& error);

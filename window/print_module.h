#pragma once
// What the window and its print module share: the module's file and its
// entry (base/module.h), which takes the analysis as a flat record
// (analysis/analysis_record.h) and the dialog's parent widget as its
// context, and answers with nothing but, when printing failed, the
// message. Cancelled, it did what it was asked.

#include "base/module.h"

namespace tallimer {

// Where the module lies, from the folder of the program that loads it.
constexpr const char* kPrintModuleFromProgram = TALLIMER_PRINT_MODULE;
constexpr const char* kPrintModuleEntry = "tallimer_print_class";

} // namespace tallimer

extern "C" {
[[gnu::visibility("default")]] void tallimer_print_class(const char* request, std::size_t size, void* parent,
                                                         TallimerReply* reply) noexcept;
[[gnu::visibility("default")]] void tallimer_print_class_release(TallimerReply* reply) noexcept;
}

// The workbook module: libxlsxwriter and zlib behind one entry, loaded by
// the runs that write a workbook and by no other.

#include "analysis/xlsx_module.h"

#include "analysis/xlsx_report.h"
#include "base/messages.h"

#include <new>

extern "C" __attribute__((visibility("default"))) bool
tallimer_write_workbook(const tallimer::analysis::Analysis& analysis, const std::string& path,
                        std::string& error) noexcept
{
    try {
        tallimer::analysis::WriteWorkbook(analysis, path);
        return true;
    } catch (const std::bad_alloc&) {
        error = tallimer::Tr("out of memory while making the workbook; close other programs and try again");
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

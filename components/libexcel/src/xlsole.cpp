// The OLE2 compound file around the "Workbook" stream, on libgsf.

#include "xlslib.h"

#include "fileutil.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace xlslib_core {

// The compound file goes through a stdio stream of WriteWholeFileA, which
// writes beside the target and puts the file in its place only when all of
// it is written and closed; libgsf only lays out the sectors.
static bool writeCompound(FILE* file, const std::string& filename, const std::vector<unsigned8_t>& stream)
{
    GsfOutput* sink = gsf_output_stdio_new_FILE(filename.c_str(), file, TRUE);
    if (!sink)
        return false;
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = child && gsf_output_write(child, stream.size(), stream.data());
    if (child) {
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    g_object_unref(sink);
    return ok;
}

int workbook::Dump(const std::string& filename)
{
    if (m_sheets.empty())
        return GENERAL_ERROR;
    const std::vector<unsigned8_t> stream = biffStream();
    const bool written = WriteWholeFileA(filename.c_str(),
                                         [&](FILE* file) { return writeCompound(file, filename, stream); });
    return written ? NO_ERRORS : FILE_ERROR;
}

}  // namespace xlslib_core

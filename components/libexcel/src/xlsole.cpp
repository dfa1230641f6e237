// The OLE2 compound file around the "Workbook" stream, on libgsf.

#include "xlslib.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace xlslib_core {

// GsfOutputStdio writes beside the target and renames over it on a clean
// close; after an error it removes its temporary file and leaves the target.
static bool writeCompoundFile(const std::string& filename, const std::vector<unsigned8_t>& stream)
{
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(filename.c_str(), &error);
    if (!sink) {
        if (error)
            g_error_free(error);
        return false;
    }
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = child && gsf_output_write(child, stream.size(), stream.data());
    if (child) {
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    if (!ok)
        gsf_output_set_error(sink, 0, "writing the workbook failed");
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    if (!gsf_output_is_closed(sink)) {
        if (!ok)
            gsf_output_set_error(sink, 0, "writing the workbook failed");
        ok = gsf_output_close(sink) && ok;
    }
    g_object_unref(sink);
    return ok;
}

int workbook::Dump(const std::string& filename)
{
    if (m_sheets.empty())
        return GENERAL_ERROR;
    return writeCompoundFile(filename, biffStream()) ? NO_ERRORS : FILE_ERROR;
}

}  // namespace xlslib_core

// Writes the seeds of fuzz_xlsreader into a folder: the reader's fixtures
// from xlwt and gnumeric's ssconvert (tests/xls/make_fixtures.py), a
// far-cell and a merged-range input from the project's writer, each as a
// whole file (mode 0) and as the record list of its workbook stream (mode 3).
//   make_xls_seeds FOLDER

#include "xlsfuzzinput.h"
#include "xlsinputs.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Copies the "Workbook" stream out of an OLE file with libgsf. When the file, the container or the
// stream cannot be opened, the pointers after it stay null and the result is an empty vector,
// which seedsOf() takes to mean that there are no records to write.
std::vector<uint8_t> workbookStream(const std::string& path)
{
    std::vector<uint8_t> bytes;
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    // GLib wants a null error pointer at the start of each call, and the same variable goes into
    // the next one.
    g_clear_error(&error);
    GsfInfile* ole = input ? gsf_infile_msole_new(input, &error) : nullptr;
    g_clear_error(&error);
    GsfInput* stream = ole ? gsf_infile_child_by_name(ole, "Workbook") : nullptr;
    if (stream) {
        bytes.resize(static_cast<size_t>(gsf_input_size(stream)));
        // A failed read returns null; the zero-filled buffer is dropped so that it does not pass
        // for a stream.
        if (!gsf_input_read(stream, bytes.size(), bytes.data()))
            bytes.clear();
        g_object_unref(stream);
    }
    if (ole)
        g_object_unref(ole);
    if (input)
        g_object_unref(input);
    return bytes;
}

bool writeSeed(const std::string& path, uint8_t mode, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool seedsOf(const std::string& file, const std::string& folder, const std::string& name)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = writeSeed(folder + "/" + name, 0, bytes);
    std::vector<uint8_t> stream = workbookStream(file);
    // For "a.xls" this adds "a.xls.records". The write stands before "&& ok", so it runs even when
    // the first seed failed.
    if (!stream.empty())
        ok = writeSeed(folder + "/" + name + ".records", 3, xlsfuzz::encode(xlsfuzz::records(stream))) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_xls_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string files = folder + "/files";
    const std::string command = std::string("/usr/bin/python3 '") + CHATMEND_SOURCE_DIR
                                + "/tests/xls/make_fixtures.py' '" + files + "'";
    if (std::system(command.c_str()) != 0)
        return 1;
    {
        // Both files are dumped before the folder is listed, so the loop below picks them up
        // together with the script's fixtures.
        xlslib_core::workbook far;
        xlsinputs::farCell(far, 65535, 255);
        far.Dump(files + "/far-cell.xls");
        xlslib_core::workbook merged;
        xlsinputs::mergedRanges(merged, 40);
        merged.Dump(files + "/merged-ranges.xls");
    }
    bool ok = true;
    DIR* dir = opendir(files.c_str());
    for (dirent* entry = dir ? readdir(dir) : nullptr; entry; entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The size test keeps the subtraction from wrapping on short names such as "." and also
        // leaves out a bare ".xls". For "a.xls" the comparison starts at index 1.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xls") == 0)
            ok = seedsOf(files + "/" + name, folder, name) && ok;
    }
    if (dir)
        closedir(dir);
    // Only the intermediate files go; the seeds were written one level up, into the folder itself.
    std::system(("rm -rf '" + files + "'").c_str());
    return ok ? 0 : 1;
}

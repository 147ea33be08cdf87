// Directory checks made before a run or an upload. Each opens its own connection with getHdfsFS
// and closes it before returning. 0: the check passed and the output directory now exists, newly
// created and empty. -1: an input is missing, the output exists and may not be replaced, or the
// output overlaps an input; then nothing has been deleted or created. With overwrite an existing
// output is replaced only when it is a directory holding, at its top level, nothing but files
// named part_* and _SUCCESS (what runs and uploads write); anything else is refused with -1. A
// failed listing, delete or creation of the output ends the process with exit status 255.
// Messages go to standard error, and only when print is set.
#ifndef OSTRIN_FILEIO_DIR_CHECK_H_
#define OSTRIN_FILEIO_DIR_CHECK_H_

#include <string>
#include <vector>

// The output alone, messages always printed.
int dirCheck(const char* out, bool overwrite);
// One input, then the output. The output may not equal the input, lie inside it or contain it.
int dirCheck(const char* in, const char* out, bool print, bool overwrite);
// Inputs in list order (only the first missing one is named), then the output.
int dirCheck(std::vector<std::string> in, const char* out, bool print, bool overwrite);

#endif  // OSTRIN_FILEIO_DIR_CHECK_H_

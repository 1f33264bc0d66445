/*
 * Renames a file over another, returning once the move is on disk.
 */
#include "ProfileFileCalls.h"

#include <windows.h>

bool RenameOver(const std::string& From, const std::string& To)
{
    return MoveFileExA(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

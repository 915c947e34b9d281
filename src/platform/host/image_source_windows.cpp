// Where a memory image's bytes come from on Windows: the named file (its
// name UTF-8, as the programs' code page is) or standard input, a file read
// with ReadFile at 64-bit offsets where asked, anything else read as a
// stream.  Standard input is recognised by the file's identity, as the
// POSIX build recognises it by device and inode.
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "platform/host/image_input.h"
#include "platform/host/memory_image.h"
#include "platform/host/windows_host.h"

namespace platform {
namespace {

// The most one ReadFile is asked for: its count is 32 bits.
constexpr DWORD MOST_READ = DWORD{1} << 30;

HANDLE open_named(const char* path, DWORD access) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<wchar_t> wide(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
  // A folder opens only with backup semantics, so that it can be named as
  // one; a dump being written by another program may still be read.
  return CreateFileW(wide.data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether two handles are of one file: its volume and its id on it, by
// the 128-bit ids, else (FAT, older Windows) the 64-bit file index.  Wine
// gives the standard handles it makes of a Unix descriptor no volume (0),
// and they do not answer GetFileInformationByHandle: then the 128-bit id
// alone, and the size, decide.
bool same_file(HANDLE a, HANDLE b) {
  FILE_STANDARD_INFO first_size, second_size;
  if (!GetFileInformationByHandleEx(a, FileStandardInfo, &first_size, sizeof first_size) ||
      !GetFileInformationByHandleEx(b, FileStandardInfo, &second_size, sizeof second_size) ||
      first_size.EndOfFile.QuadPart != second_size.EndOfFile.QuadPart) {
    return false;
  }
  FILE_ID_INFO first, second;
  if (GetFileInformationByHandleEx(a, FileIdInfo, &first, sizeof first) &&
      GetFileInformationByHandleEx(b, FileIdInfo, &second, sizeof second)) {
    const bool volumes_known = first.VolumeSerialNumber != 0 && second.VolumeSerialNumber != 0;
    return (!volumes_known || first.VolumeSerialNumber == second.VolumeSerialNumber) &&
           memcmp(&first.FileId, &second.FileId, sizeof first.FileId) == 0;
  }
  BY_HANDLE_FILE_INFORMATION first_index, second_index;
  return GetFileInformationByHandle(a, &first_index) && GetFileInformationByHandle(b, &second_index) &&
         first_index.dwVolumeSerialNumber == second_index.dwVolumeSerialNumber &&
         first_index.nFileIndexHigh == second_index.nFileIndexHigh &&
         first_index.nFileIndexLow == second_index.nFileIndexLow;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

const char* windows_problem(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    case ERROR_DIRECTORY:
      return "Is a directory";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    default:
      return "Input/output error";
  }
}

int64_t FileInput::read_at(uint64_t offset, uint8_t* out, size_t size) {
  HANDLE handle = handle_of(fd_);
  size_t done = 0;
  while (done < size) {
    const uint64_t at = static_cast<uint64_t>(base_) + offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD wanted = size - done < MOST_READ ? static_cast<DWORD>(size - done) : MOST_READ;
    DWORD got = 0;
    if (!ReadFile(handle, out + done, wanted, &got, &where)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      problem_ = windows_problem(error);
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

bool names_standard_input(const char* path) {
  if (strcmp(path, "-") == 0) return true;
  HANDLE given = GetStdHandle(STD_INPUT_HANDLE);
  if (given == nullptr || given == INVALID_HANDLE_VALUE || GetFileType(given) != FILE_TYPE_DISK) return false;
  HANDLE named = open_named(path, 0);  // its identity only: opening it reads nothing
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = same_file(named, given);
  CloseHandle(named);
  return same;
}

ImageLoad load_memory_image(const char* path, MemoryImage& image) {
  const bool standard_input = names_standard_input(path);
  int fd = 0;
  if (!standard_input) {
    HANDLE opened = open_named(path, GENERIC_READ);
    if (opened == INVALID_HANDLE_VALUE) return ImageLoad{ImageLoad::UNREADABLE, windows_problem(GetLastError()), ""};
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(opened), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(opened);
      return ImageLoad{ImageLoad::UNREADABLE, "Too many open files", ""};
    }
  }
  HANDLE handle = handle_of(fd);
  ImageLoad load{ImageLoad::UNREADABLE, nullptr, ""};
  bool regular_file = false;
  SetLastError(NO_ERROR);
  const DWORD type = handle == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(handle);
  if (handle == INVALID_HANDLE_VALUE || (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)) {
    load.problem = windows_problem(handle == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : GetLastError());
  } else if (type == FILE_TYPE_DISK) {
    // the standard information, which wine's standard handles answer too
    FILE_STANDARD_INFO file;
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &file, sizeof file)) {
      load.problem = windows_problem(GetLastError());
    } else if (file.Directory) {
      load.problem = windows_problem(ERROR_DIRECTORY);
    } else {
      regular_file = true;
      const int64_t size = file.EndOfFile.QuadPart;
      // standard input may have been read into already: the image is the rest
      LARGE_INTEGER from{}, position{};
      int64_t base = standard_input && SetFilePointerEx(handle, from, &position, FILE_CURRENT) ? position.QuadPart : 0;
      if (base < 0 || base > size) base = 0;
      FileInput input(fd, base, size - base);
      load = read_memory_image(input, image);
      // ReadFile at an offset moves the file pointer, which pread leaves
      // alone: put it back, so that the file on standard input is read by
      // position as often as it is named, as on POSIX.
      if (standard_input) {
        LARGE_INTEGER back{};
        back.QuadPart = base;
        SetFilePointerEx(handle, back, nullptr, FILE_BEGIN);
      }
    }
  } else {
    StreamInput input(fd);
    load = read_memory_image(input, image);
  }
  // Done with a stream: its writer may stop, unless a read of it is still
  // under way (windows_host.h).  Standard input stays as it was given.
  const bool closable = regular_file || stop_reading_stream(fd);
  if (!standard_input && closable) _close(fd);
  return load;
}

}  // namespace platform

// The file calls of data/os_files.h on Windows: the wide-character Win32 calls only, so a name
// keeps every character whatever the system's ANSI code page, and names longer than the old
// limit of 260 characters work too.
#include "data/os_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

// windows.h first: the other system headers build on it.
// clang-format off
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace data::os {

namespace {

HANDLE handleOf(const File& file) {
  return reinterpret_cast<HANDLE>(file.native());
}

std::intptr_t toNative(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

/// The error number that stands for a Windows error code.
int fromWindows(DWORD code) {
  switch (code) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_NET_NAME:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_PRIVILEGE_NOT_HELD:
  case ERROR_CANNOT_MAKE:
    return EACCES;
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_BUSY:
  case ERROR_USER_MAPPED_FILE:
    return EBUSY;
  case ERROR_WRITE_PROTECT:
    return EROFS;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DIRECTORY:
    return ENOTDIR;
  case ERROR_DIR_NOT_EMPTY:
    return ENOTEMPTY;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_INVALID_NAME:
  case ERROR_BAD_PATHNAME:
  case ERROR_INVALID_PARAMETER:
    return EINVAL;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  case ERROR_TOO_MANY_OPEN_FILES:
    return EMFILE;
  case ERROR_NOT_SAME_DEVICE:
    return EXDEV;
  case ERROR_CANT_RESOLVE_FILENAME:
    return ELOOP;
  default:
    return EIO;
  }
}

int lastError() {
  return fromWindows(::GetLastError());
}

/// The name as the wide-character calls take it. A long absolute name gets the \\?\ prefix,
/// which lifts the limit of 260 characters; it needs a full name with backslashes only.
std::wstring nativeName(const std::filesystem::path& name) {
  constexpr std::size_t kShortEnough = 240;
  const std::wstring& plain = name.native();
  if (plain.size() < kShortEnough || plain.starts_with(L"\\\\?\\")) {
    return plain.empty() ? std::wstring(L".") : plain;
  }
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(name, ec);
  if (ec) {
    return plain;
  }
  std::wstring text = full.lexically_normal().make_preferred().native();
  if (text.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + text.substr(2);
  }
  return L"\\\\?\\" + text;
}

/// True for a reparse point that stands for another name (a symbolic link, a junction), as
/// opposed to one that only changes how the file's data is kept (a cloud placeholder).
bool isNameSurrogate(const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return true; // cannot tell: take it for a link, which is never written through
  }
  ::FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

Kind kindOfAttributes(DWORD attributes, const std::wstring& name) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isNameSurrogate(name)) {
    return Kind::Link;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Kind::Other;
  }
  return Kind::Regular;
}

/// Where the folder lock's byte lies in the lock file.
constexpr DWORD kLockOffset = 1u << 30;

/// The attributes a new version of a file takes over from the old one.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

/// Same file: the same file number on the same volume.
bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

} // namespace

File::File(File&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNone;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

File::~File() {
  close();
}

int File::close() {
  if (handle_ == kNone) {
    return 0;
  }
  const BOOL ok = ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
  return ok ? 0 : lastError();
}

void File::adopt(std::intptr_t handle) {
  close();
  handle_ = handle;
}

int statusOf(const std::filesystem::path& name, Status& status) {
  status = Status{};
  const std::wstring native = nativeName(name);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : fromWindows(code);
  }
  status.kind = kindOfAttributes(attributes, native);
  if (status.kind == Kind::Regular) {
    status.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    status.mode = attributes & kKeptAttributes;
  }
  return 0;
}

FileMode newFileMode() {
  // The file takes the permissions of its folder, as every file made there does.
  return 0;
}

int openForReading(const std::filesystem::path& file, File& out) {
  // Shared for reading only: nobody changes the file while it is read. A folder opens too
  // (backup semantics), so that kindAndSize tells it apart instead of a bare "access denied".
  HANDLE h = ::CreateFileW(nativeName(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  out.adopt(toNative(h));
  return 0;
}

int stampOf(const std::filesystem::path& file, Stamp& stamp) {
  // Opened for its attributes alone, sharing everything, so no other program is kept waiting.
  HANDLE h = ::CreateFileW(nativeName(file).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  File opened;
  opened.adopt(toNative(h));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    return lastError();
  }
  auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.number = join(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = join(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.modified = static_cast<std::int64_t>(
      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  FILE_BASIC_INFO basic{};
  stamp.changed = ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                      ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart)
                      : 0;
  return 0;
}

int kindAndSize(const File& file, Kind& kind, std::uint64_t& size) {
  // A console, a pipe or a printer is no disk file, and reading one could wait for ever.
  if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK) {
    kind = Kind::Other;
    size = 0;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handleOf(file), &info)) {
    return lastError();
  }
  kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Other : Kind::Regular;
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return 0;
}

int readSome(const File& file, char* buffer, std::size_t size, std::size_t& got) {
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD n = 0;
  if (!::ReadFile(handleOf(file), buffer, ask, &n, nullptr)) {
    return lastError();
  }
  got = n;
  return 0;
}

int createNew(const std::filesystem::path& file, FileMode mode, File& out) {
  // CREATE_NEW fails on any name already taken, a link included; no sharing: nothing else opens
  // the file while it is written.
  HANDLE h = ::CreateFileW(
      nativeName(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL | (mode & kKeptAttributes) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  out.adopt(toNative(h));
  return 0;
}

int writeSome(const File& file, std::span<const std::string_view> pieces, std::size_t& written) {
  written = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
      DWORD n = 0;
      if (!::WriteFile(handleOf(file), piece.data(), ask, &n, nullptr)) {
        // What was written counts; the next call meets the error again and reports it.
        return written > 0 ? 0 : lastError();
      }
      written += n;
      if (n < ask) {
        return 0;
      }
      piece.remove_prefix(n);
    }
  }
  return 0;
}

int flushFile(const File& file) {
  return ::FlushFileBuffers(handleOf(file)) ? 0 : lastError();
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool durable) {
  const std::wstring source = nativeName(from);
  const std::wstring target = nativeName(to);
  // Write-through: the move has reached the disk, folder entry and all, when the call returns.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  // A virus scanner or an indexer may hold a file just written for a moment: try a little while.
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(), flags)) {
      return 0;
    }
    const DWORD code = ::GetLastError();
    if ((code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) || attempt == 20) {
      return fromWindows(code);
    }
    ::Sleep(25);
  }
}

int flushFolder(const std::filesystem::path& /*dir*/) {
  // Moves are written through (replaceFile), which includes the folder's entries.
  return 0;
}

int removeFile(const std::filesystem::path& file) {
  const std::wstring native = nativeName(file);
  if (::DeleteFileW(native.c_str())) {
    return 0;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED) {
    // POSIX removes a read-only file and a link to a folder as any other name; so do we.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          kindOfAttributes(attributes, native) == Kind::Link) {
        return ::RemoveDirectoryW(native.c_str()) ? 0 : lastError();
      }
      if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
          ::SetFileAttributesW(native.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return ::DeleteFileW(native.c_str()) ? 0 : lastError();
      }
    }
  }
  return fromWindows(code);
}

Locked lockFile(const std::filesystem::path& file, File& out, int& err) {
  const std::wstring native = nativeName(file);
  // Everything shared: a second copy must open the file to find it locked, and the holder
  // removes it while it is still open. Opened for reading alone, which a lock needs: a reader
  // of the file, sharing it for reading only, is not shut out, and a read-only file locks too.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Never through a link: a link at the name is opened itself, and refused below.
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h =
      ::CreateFileW(native.c_str(), GENERIC_READ, kShare, nullptr, OPEN_ALWAYS, kFlags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (code == ERROR_ACCESS_DENIED && attributes == INVALID_FILE_ATTRIBUTES &&
        ::GetLastError() == ERROR_ACCESS_DENIED) {
      // A file its holder removed while others still had it open stays, unusable, until the
      // last of them lets go; that takes a moment.
      ::Sleep(1);
      return Locked::Gone;
    }
    err = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
              ? EISDIR
              : fromWindows(code);
    return Locked::Failed;
  }
  File held;
  held.adopt(toNative(h));
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    return Locked::NotRegular;
  }
  if (!::GetFileInformationByHandle(h, &info)) {
    err = lastError();
    return Locked::Failed;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      kindOfAttributes(info.dwFileAttributes, native) == Kind::Link) {
    err = ELOOP;
    return Locked::Failed;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Locked::NotRegular;
  }
  // Windows's locks bar reading and writing the bytes they cover: one byte far past the end of
  // the (empty) file is locked, so anything that reads the file still can.
  OVERLAPPED at{};
  at.Offset = kLockOffset;
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      return Locked::InUse;
    }
    err = fromWindows(code);
    return Locked::Failed;
  }
  // Only the file still in place counts: the holder before may have removed it as it let go.
  HANDLE now = ::CreateFileW(native.c_str(), 0, kShare, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (now == INVALID_HANDLE_VALUE) {
    return Locked::Gone;
  }
  BY_HANDLE_FILE_INFORMATION nowInfo{};
  const bool same = ::GetFileInformationByHandle(now, &nowInfo) && sameFile(info, nowInfo);
  ::CloseHandle(now);
  if (!same) {
    return Locked::Gone;
  }
  out = std::move(held);
  return Locked::Yes;
}

std::string errorText(int err) {
  // The C library's texts, where it has one that reads well.
  switch (err) {
  case EBUSY:
    return "The file is in use by another program";
  case ELOOP:
    return "The name is a link";
  case EWOULDBLOCK:
    return "The file is locked";
  case ENOTSUP:
    return "Not supported";
  default:
    return std::strerror(err);
  }
}

std::string utf8Name(const std::filesystem::path& name) {
  return toUtf8(name.native());
}

std::filesystem::path pathFromUtf8(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return std::filesystem::path(wide);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) {
      ::LocalFree(wide);
    }
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    args.push_back(toUtf8(wide[i]));
  }
  ::LocalFree(wide);
  return args;
}

} // namespace data::os

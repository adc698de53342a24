# Fails when a source of the core libraries, the driver or the Qt front end uses a header or a
# call that only POSIX systems have, outside the one file meant for them
# (data/os_files_posix.cpp). The desktop program is built on Windows from these sources, where
# the cross build of the core cannot reach the Qt front end.
#
#   cmake -DSOURCE_DIR=<checkout> -P check_sources.cmake
cmake_minimum_required(VERSION 3.25)
set(folders data ui app sections results program drive front/qt)
set(allowed data/os_files_posix.cpp)
set(header_pattern
  "#[ \t]*include[ \t]*<(unistd|fcntl|poll|pwd|grp|dlfcn|termios|dirent|libgen|signal|spawn|sys/[a-z_]+)\\.h>")
set(call_pattern
  "(^|[^A-Za-z0-9_.>:])(::)?(fork|vfork|execl|execv|execvp|waitpid|pipe|dup2|mkfifo|flock|fsync|lstat|fchmod|umask|getpid|geteuid|setenv|unsetenv|usleep|mkdtemp|realpath)[ \t]*\\(")

set(problems "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
    ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    if(source MATCHES "/tests/" OR source IN_LIST allowed)
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${header_pattern}" OR code MATCHES "${call_pattern}")
        string(STRIP "${line}" shown)
        string(APPEND problems "\n  ${source}:${number}: ${shown}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "POSIX-only headers or calls outside data/os_files_posix.cpp "
    "(put them behind data/os_files.h):${problems}")
endif()

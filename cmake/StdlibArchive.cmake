# The standard library is stored inside zorvc as an archive of parsed syntax trees.
# A host tool built from the front end parses the library's sources, writes the
# archive, checks that it reads back to the same bytes, and emits a C++ source with
# the bytes. That source is a library of its own, linked only by zorvc and the tests.
# Changing a library source, or anything the tool is built from, packs it again.

# In the order in which the archive stores them (and every compilation appends them).
set(ZORV_STDLIB_FILES
  Externals/DOM
  Externals/JS
  Externals/Time
  System/Encoding/Base64
  System/Encoding/URI
  System/Encoding/UTF8
  System/Encoding/UTF16
  System/Encoding/UTF32
  System/Time/TimeUnits
  System/Array
  System/Assert
  System/Benchmark
  System/Boolean
  System/BoxedExternal
  System/Character
  System/Console
  System/Date
  System/Dictionary
  System/Double
  System/Enumeration
  System/Exception
  System/Exceptions
  System/Function
  System/IComparable
  System/Inner
  System/Integer8
  System/Integer16
  System/Integer32
  System/Math
  System/Object
  System/Queue
  System/RegExp
  System/Stack
  System/String
  System/UInteger8
  System/UInteger16
  System/UInteger32)

# Stored paths are this prefix, "stdlib/src/", the name and ".zorv", whatever the
# build directory, so that the archive is the same on every machine.
set(ZORV_STDLIB_PATH_PREFIX "/zorv/")

set(ZORV_STDLIB_SOURCES "")
foreach(name IN LISTS ZORV_STDLIB_FILES)
  list(APPEND ZORV_STDLIB_SOURCES "${CMAKE_SOURCE_DIR}/stdlib/src/${name}.zorv")
endforeach()

add_executable(zorv_stdlib_pack tools/stdlib-pack/StdlibPack.cpp)
target_compile_options(zorv_stdlib_pack PRIVATE ${ZORV_WARNINGS})
target_link_libraries(zorv_stdlib_pack PRIVATE zorvcore)

set(ZORV_STDLIB_ARCHIVE_SOURCE "${CMAKE_BINARY_DIR}/generated/StoredStdLibArchive.cpp")
add_custom_command(
  OUTPUT "${ZORV_STDLIB_ARCHIVE_SOURCE}"
  COMMAND zorv_stdlib_pack "${ZORV_STDLIB_ARCHIVE_SOURCE}" "${ZORV_STDLIB_PATH_PREFIX}"
          "${CMAKE_SOURCE_DIR}/stdlib/src" ${ZORV_STDLIB_FILES}
  DEPENDS zorv_stdlib_pack ${ZORV_STDLIB_SOURCES}
  COMMENT "Packing the standard library"
  VERBATIM)

add_library(zorv_stdlib_archive STATIC "${ZORV_STDLIB_ARCHIVE_SOURCE}")
target_include_directories(zorv_stdlib_archive PRIVATE "${CMAKE_SOURCE_DIR}")

target_link_libraries(zorvc PRIVATE zorv_stdlib_archive)
if(ZORV_TESTS)
  get_property(ZORV_TEST_TARGETS DIRECTORY "${CMAKE_SOURCE_DIR}/tests" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS ZORV_TEST_TARGETS)
    target_link_libraries(${target} PRIVATE zorv_stdlib_archive)
  endforeach()
endif()

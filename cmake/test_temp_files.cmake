# The tests' temporary directory (TMPDIR of every test), around a test run:
#   cmake -DDIR=... -DMODE=prepare -P test_temp_files.cmake  empties it
#   cmake -DDIR=... -DMODE=check -P test_temp_files.cmake    fails naming
#     whatever the tests left in it
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true "${DIR}/*")
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "the tests left these in their temporary directory:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "MODE must be prepare or check")
endif()

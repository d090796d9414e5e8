# Run by the build (cmake -P) before anything compiles: every source that includes a
# pybind11 header must also include "python/script_integer_caster.h", and none but
# that header includes <pybind11/pybind11.h>. The caster header replaces pybind11's
# integer conversions for the whole program; a source compiled without it would
# convert a script's integers the old way (an out-of-range number silently cut, or
# the TypeError of a wrong type) and give one type two conversions in one program.
# Reads ROOT (the source folder) and STAMP (written when every source keeps the rule).
# A failed check leaves no stamp behind, so the next build checks again.
file(REMOVE ${STAMP})
set(caster_header "src/python/script_integer_caster.h")
set(caster_include "python/script_integer_caster.h")
set(faults "")
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
  ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
foreach(source IN LISTS sources)
  if(source STREQUAL caster_header)
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(uses_pybind11 FALSE)
  set(has_caster FALSE)
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"]pybind11/pybind11\\.h[>\"]")
      list(APPEND faults "${source}: includes <pybind11/pybind11.h> where \"${caster_include}\" belongs")
    endif()
    if(line MATCHES "[<\"]pybind11/")
      set(uses_pybind11 TRUE)
    endif()
    if(line MATCHES "[<\"]${caster_include}[>\"]")
      set(has_caster TRUE)
    endif()
  endforeach()
  if(uses_pybind11 AND NOT has_caster)
    list(APPEND faults "${source}: includes pybind11 without \"${caster_include}\"")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Sources that would convert script integers without the program's rule:\n  ${text}")
endif()
file(TOUCH ${STAMP})

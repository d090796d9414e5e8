# Run by the build (cmake -P) before anything compiles: every source that includes a
# pybind11 header must also include "python/script_integer_caster.h", and none but
# that header includes <pybind11/pybind11.h>. The caster header replaces pybind11's
# integer conversions for the whole program; a source compiled without it would
# convert a script's integers the old way (an out-of-range number silently cut, or
# the TypeError of a wrong type) and give one type two conversions in one program.
# The program's sources also bind no function but through python/script_binding.h
# (script_class, script_def, script_function), whose guard raises a failed toolkit
# check to the script: pybind11's class_, a module's def and a bare cpp_function are
# refused in src/. script_class and script_enum keep pybind11's class_ and enum_ as
# private bases, so a chain of their members cannot continue with one of pybind11's
# (whose result would bind the members after it bare): such a chain does not compile.
# Reads ROOT (the source folder) and STAMP (written when every source keeps the rule).
# A failed check leaves no stamp behind, so the next build checks again.
file(REMOVE ${STAMP})
set(caster_header "src/python/script_integer_caster.h")
set(caster_include "python/script_integer_caster.h")
set(binding_header "src/python/script_binding.h")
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
  if(source MATCHES "^src/" AND NOT source STREQUAL binding_header)
    file(STRINGS ${ROOT}/${source} unguarded REGEX "(pb|pybind11|py)::(class_<|cpp_function\\()|(^|[^a-z_.])m\\.def\\(")
    if(unguarded)
      list(APPEND faults "${source}: binds without the guard of \"python/script_binding.h\"")
    endif()
  endif()
  if(uses_pybind11 AND NOT has_caster)
    list(APPEND faults "${source}: includes pybind11 without \"${caster_include}\"")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Sources that would convert script integers or bind functions without the program's rules:\n  ${text}")
endif()
file(TOUCH ${STAMP})

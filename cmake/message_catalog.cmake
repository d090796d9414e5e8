# The message catalogs: po/<language>.po compiled with msgfmt into "locale" beside the
# program in the build folder, where the program looks first for
# "<language>/LC_MESSAGES/pelarn.mo" (then under the resource folder's "locale", where
# an installed program keeps them). The build writes nothing into the source tree.
# msgfmt --check refuses a catalog whose format strings do not match their originals.
# po/pelarn.pot and the catalogs are brought up to date with scripts/messages.py update.
find_program(MSGFMT_PROGRAM msgfmt REQUIRED)
set(PELARN_LANGUAGES ja)
set(catalog_files "")
foreach(language IN LISTS PELARN_LANGUAGES)
  set(po ${PROJECT_SOURCE_DIR}/po/${language}.po)
  set(mo_dir ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  add_custom_command(
    OUTPUT ${mo_dir}/pelarn.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
    COMMAND ${MSGFMT_PROGRAM} --check -o ${mo_dir}/pelarn.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} message catalog"
    VERBATIM)
  list(APPEND catalog_files ${mo_dir}/pelarn.mo)
endforeach()
add_custom_target(pelarn_catalogs ALL DEPENDS ${catalog_files})
add_dependencies(pelarn pelarn_catalogs)

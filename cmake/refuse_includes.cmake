# Run by tumblegrid_refuse_sockets() at build time: fails when one of SOURCES
# ("|"-separated) includes a header of the socket layer or of the layer that
# adapts it, and otherwise touches STAMP.
string(REPLACE "|" ";" files "${SOURCES}")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](sockets|edge)/")
  if(lines)
    list(GET lines 0 line)
    message(FATAL_ERROR "${file}: ${line}: ${TARGET} may not include the socket layer (${WHY})")
  endif()
endforeach()
file(TOUCH "${STAMP}")

# Writes the manual page of one program with help2man from the program's own
# --help, with a section per subcommand from "PROGRAM SUBCOMMAND --help", and
# compresses it as Debian keeps manual pages.
# -DPROGRAM=path -DNAME=name -DDESCRIPTION=text -DVERSION=x.y.z -DOUT=page.1.gz
#  -DSUBCOMMANDS=a,b,c
set(include_file ${OUT}.h2m)
set(text "[SUBCOMMANDS]\nEvery subcommand also takes \\fB\\-\\-help\\fR.\n")
string(REPLACE "," ";" SUBCOMMANDS "${SUBCOMMANDS}")
foreach(sub ${SUBCOMMANDS})
  execute_process(COMMAND ${PROGRAM} ${sub} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${sub} --help failed (${rc})")
  endif()
  # Verbatim text: backslashes escaped, no line taken for a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS \"${NAME} ${sub}\"\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${include_file} "${text}")
get_filename_component(page ${OUT} NAME_WLE)
get_filename_component(folder ${OUT} DIRECTORY)
execute_process(
  COMMAND help2man --no-info --no-discard-stderr --section=1 --version-string=${VERSION}
          --name=${DESCRIPTION} --include=${include_file} --output=${folder}/${page} ${PROGRAM}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
execute_process(COMMAND gzip -9nf ${folder}/${page} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${page}")
endif()

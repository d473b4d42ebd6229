# The example built the way the README's "Use" section tells a program outside the tree to be
# built - with no include folder but the library's own and no other package's flags - then run.
# The command is the README's, with <source> and <build> standing for this tree's folders; the
# compiler is this build's, given the sanitizer flags its library was built with.
file(STRINGS ${README} commands REGEX "^    c\\+\\+ .*-lzelam")
list(LENGTH commands count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "README.md shows ${count} commands that build a program with the library, not one")
endif()
string(STRIP "${commands}" command)
string(REPLACE "<source>" "${SOURCE}" command "${command}")
string(REPLACE "<build>" "${BUILD}" command "${command}")
separate_arguments(command UNIX_COMMAND "${command}")
list(REMOVE_AT command 0)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${COMPILER} ${command} ${flags} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the README's command does not build ${SOURCE}/examples/convert.cpp")
endif()
execute_process(COMMAND ${FOLDER}/zel_convert ${SOURCE}/examples/data/cube.obj ${FOLDER}/cube.dae
                WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE ran OUTPUT_VARIABLE said)
if(NOT ran EQUAL 0 OR NOT said MATCHES "cube.dae: written")
  message(FATAL_ERROR "the program built as the README says does not run:\n${said}")
endif()

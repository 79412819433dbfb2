# The shipped texts: the packed folder dumps back to the source, and passes every check
# against the packed tables, the view templates, the callers' argument counts and the list of
# texts kept as in English on purpose (no language shows any other English text).
set(W ${WORK})
file(REMOVE_RECURSE ${W})
execute_process(COMMAND ${QELTEXTS} dump ${DATA}/texts RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${SRC}/texts/texts.tsv want)
if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "the packed texts do not dump back to data/texts/texts.tsv (exit ${rc})\n${err}")
endif()
execute_process(COMMAND ${QELTEXTS} check ${DATA}/texts --tables ${DATA}/tables --key ${DATA}/table.key
                        --templates ${SRC}/ui --args ${SRC}/texts/args.tsv --english ${SRC}/texts/README.md
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qeltexts check of the shipped texts: exit ${rc}\n${out}${err}")
endif()

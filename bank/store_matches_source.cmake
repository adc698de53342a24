# Builds SOURCE into WORK with KORVAT_BANK and fails unless every file equals the one in STORE.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${KORVAT_BANK} build ${SOURCE} ${WORK} RESULT_VARIABLE built
  OUTPUT_QUIET)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "korvat-bank build ${SOURCE} failed")
endif()
file(GLOB built_files RELATIVE ${WORK} ${WORK}/*)
file(GLOB stored_files RELATIVE ${STORE} ${STORE}/*)
# The lock file a build holds its folder with is no part of a store.
list(REMOVE_ITEM built_files korvat.lock)
list(REMOVE_ITEM stored_files korvat.lock)
if(NOT built_files STREQUAL stored_files)
  message(FATAL_ERROR "bank/store holds [${stored_files}] but the source builds [${built_files}]; "
    "run the bank_store target")
endif()
foreach(name IN LISTS built_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${STORE}/${name}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "bank/store/${name} differs from what bank/source builds; run the "
      "bank_store target")
  endif()
endforeach()

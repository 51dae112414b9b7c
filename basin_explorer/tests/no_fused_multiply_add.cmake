# cmake -DOBJDUMP=<objdump of the target> -DPROGRAM=<basin_explorer> -P no_fused_multiply_add.cmake
# The 64-bit ARM program rounds every product apart from the sum it feeds:
# its disassembly holds no fused multiply-add of any kind (fmla, fmls, fmadd,
# fmsub, fnmadd, fnmsub), which GCC writes for a * b + c unless
# -ffp-contract=off forbids it. The program is read, not its objects: the
# release build links with link-time optimisation, so the objects hold no
# machine code and the kernel's instructions are written at the link. The
# NEON kernel's narrowing (fcvtn) must be there, so that an empty or wrong
# disassembly cannot pass.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM}
                OUTPUT_VARIABLE code ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*\t(fmla|fmls|fmadd|fmsub|fnmadd|fnmsub)[ \t][^\n]*" fused "${code}")
list(LENGTH fused count)
if(count GREATER 0)
  list(SUBLIST fused 0 5 first)
  list(JOIN first "\n" first)
  message(FATAL_ERROR "${PROGRAM} has ${count} fused multiply-adds, among them:\n${first}")
endif()
if(NOT code MATCHES "\tfcvtn2?[ \t]+v[0-9]+\\.")
  message(FATAL_ERROR "no NEON narrowing (fcvtn) in ${PROGRAM}: the vector kernel is missing")
endif()

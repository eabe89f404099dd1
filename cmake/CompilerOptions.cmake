# What every target of the project is compiled with.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra $<$<COMPILE_LANGUAGE:C>:-Wpedantic>)
if(JP2K_WERROR)
  add_compile_options(-Werror)
endif()

# No fused multiply-add, so that samples are the same on every machine. Nothing reads errno or the floating-point
# status after arithmetic, and saying so lets loops with comparisons vectorise; it changes no result.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-trapping-math)

if(JP2K_SANITIZERS)
  add_compile_options(-fsanitize=${JP2K_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${JP2K_SANITIZERS})
endif()

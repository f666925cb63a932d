# Matrix maths and the matrix stack.
quorvane_pure_library(gfx_matrix SOURCES matrix.cpp DEPENDS gfx_math)

# The .x mesh reader and writer, MSZIP blocks, tangents.
quorvane_pure_library(gfx_mesh SOURCES mszip.cpp xfile.cpp tangents.cpp DEPENDS gfx_matrix z)

quorvane_test(gfx_matrix_test SOURCES matrix_test.cpp LIBS gfx_matrix)
quorvane_test(gfx_mszip_test SOURCES mszip_test.cpp LIBS gfx_mesh)
quorvane_test(gfx_xfile_test SOURCES xfile_test.cpp LIBS gfx_mesh)
quorvane_test(gfx_tangents_test SOURCES tangents_test.cpp LIBS gfx_mesh)

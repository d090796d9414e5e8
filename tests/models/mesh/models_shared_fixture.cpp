// The model and mesh fixtures of the models tests, built into this program as well,
// so both programs share one set of scene builders.
#include "models/mesh_test_fixture.cpp"
#include "models/model_test_fixture.cpp"

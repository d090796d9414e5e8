// Assimp's side of obj_import_assimp_bench, a program of its own: it links Assimp and
// nothing of ours, so Assimp runs on the C library's heap as any program of its own
// would (our library sets the heap's limits when it loads, which changes the cost of
// Assimp's large blocks), and each run is a fresh process.
//
// obj_import_assimp_side FILE first|warm SECONDS
//   first: one import, the first of the process; warm: one untimed import, then timed
//   imports until SECONDS of them and three at least.
// Prints "side-result MEDIAN_SECONDS VERTICES FACES", "side-runs N" and
// "side-huge-kib K" (the process's memory on transparent huge pages with the last
// import's scene still held). Any failure exits with a status other than 0.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_process.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE first|warm SECONDS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string mode = argv[2];
    const double seconds = std::atof(argv[3]);
    if (mode != "first" && mode != "warm") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::vector<double> runs;
    double total = 0.0;
    long long vertices = 0;
    long long faces = 0;
    long huge_kib = 0;
    const bool warm = mode == "warm";
    for (int i = warm ? -1 : 0; warm ? (runs.size() < 3 || total < seconds) : runs.empty(); ++i) {
        Assimp::Importer importer;
        const auto start = std::chrono::steady_clock::now();
        const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!scene) {
            std::fprintf(stderr, "Assimp failed: %s\n", importer.GetErrorString());
            return 1;
        }
        vertices = 0;
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            vertices += scene->mMeshes[m]->mNumVertices;
            faces += scene->mMeshes[m]->mNumFaces;
        }
        huge_kib = pelarn::bench::huge_page_kib();
        if (i < 0) continue;  // the warm-up
        runs.push_back(elapsed);
        total += elapsed;
    }
    std::printf("side-result %.6f %lld %lld\nside-runs %zu\nside-huge-kib %ld\n", pelarn::bench::median_of(runs),
                vertices, faces, runs.size(), huge_kib);
    return 0;
}

#pragma once
// Inside the nav module only: turns a room into Detour tile data.

#include <string>
#include <vector>

#include "platform/nav/Navigation.h"

struct NavMeshData {
    unsigned char* data = nullptr;  // dtAlloc'd; the mesh that loads it frees it
    int size = 0;
};

// Builds one tile covering the floor rectangle. False, with `error` set, when the input is
// unusable or nothing is left to walk on.
bool BuildNavMeshData(const NavBuildInput& input, NavMeshData& out, std::string& error);

// The obstacle's floor footprint grown by `inflate`, as a convex outline (x, z pairs) that
// contains every point within `inflate` of the footprint.
std::vector<Vector2> InflatedFootprint(const NavObstacle& obstacle, float inflate);

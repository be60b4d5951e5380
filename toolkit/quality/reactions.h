// Bulk and wall reactions of the water-quality model (EPANET 2.2 manual,
// Water Quality chapter): n-th order bulk kinetics with an optional limiting
// potential, Michaelis-Menten kinetics for negative orders, zero or first
// order wall reactions limited by mass transfer to the pipe wall.
#pragma once

#include "toolkit/quality/quality_state.h"

namespace engine {

// Liters per cubic foot: chemical concentrations are mass/L to the user and
// mass/ft3 inside the solver.
constexpr double kLitersPerFt3 = 28.317;

// Reaction coefficients of every pipe and tank from the model: per-element
// values, else the global ones, else (walls) the roughness correlation.
void setupReactions(const Network& network, QualityState& state);

// Wall rate coefficients of the current hydraulic period (mass transfer
// depends on the flow through the Reynolds number).
void updateWallRates(const Network& network, QualityState& state);

// Bulk reaction rate at quality c with coefficient kb (per second, in the
// file's concentration units) and the given order; the pipe or tank bulk
// unit factor turns it into internal units.
double bulkReactionRate(const QualityState& state, double c, double kb, double order);

// Wall reaction rate (internal concentration per second) in link k.
double wallReactionRate(const QualityState& state, const Network& network, int k, double c);

// React every pipe segment and every tank segment over dt seconds (explicit
// step, as the time-driven method takes it). Water age grows by dt.
void reactPipes(const Network& network, QualityState& state, long dt);
void reactTanks(QualityState& state, long dt);

}  // namespace engine

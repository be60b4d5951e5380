// Tank mixing models.
#include "toolkit/quality/tank_mixing.h"

#include <algorithm>
#include <cmath>

#include "toolkit/quality/segments.h"

namespace engine {

namespace {

void mixComplete(QualityState& state, TankQuality& tank, double vin, double win, double vnet) {
  if (tank.chain.first < 0) return;
  Segment& s = seg(state.pool, tank.chain.first);
  const double filled = s.volumeFt3 + vin;
  if (filled > 0.0) s.conc = (s.conc * s.volumeFt3 + win) / filled;
  // A full tank spills what more comes in: its water never exceeds its
  // maximum volume (EPANET 2.3.5, measured against epanet-js).
  const double spilled = std::max(0.0, s.volumeFt3 + vnet - tank.maxVolumeFt3);
  state.mass.outflow += spilled * s.conc;
  s.volumeFt3 = std::max(0.0, std::min(tank.maxVolumeFt3, s.volumeFt3 + vnet));
  tank.conc = s.conc;
}

// Inflow mixes into the inlet/outlet zone; once it is full the overflow
// passes to the stagnant zone, which returns water to the mixing zone when
// the tank drains, the mixing zone giving up what the stagnant zone cannot
// (EPANET 2.3's correction of its 2-compartment model); a step whose
// inflow and outflow balance exactly changes nothing.
void mixTwoCompartment(QualityState& state, TankQuality& tank, double vin, double win, double vnet) {
  if (tank.chain.first < 0 || tank.chain.first == tank.chain.last) return;
  Segment& stagnant = seg(state.pool, tank.chain.first);
  Segment& mixing = seg(state.pool, tank.chain.last);
  const double mixMax = tank.mixZoneMaxFt3;
  double transferred = 0.0;
  if (vnet > 0.0) {
    transferred = std::max(0.0, mixing.volumeFt3 + vnet - mixMax);
    if (vin > 0.0) mixing.conc = (mixing.conc * mixing.volumeFt3 + win) / (mixing.volumeFt3 + vin);
    if (transferred > 0.0)
      stagnant.conc = (stagnant.conc * stagnant.volumeFt3 + mixing.conc * transferred) /
                      (stagnant.volumeFt3 + transferred);
  } else if (vnet < 0.0) {
    if (stagnant.volumeFt3 > 0.0) transferred = std::min(stagnant.volumeFt3, -vnet);
    if (vin + transferred > 0.0)
      mixing.conc = (mixing.conc * mixing.volumeFt3 + win + stagnant.conc * transferred) /
                    (mixing.volumeFt3 + vin + transferred);
  }
  // The stagnant zone takes what overflows the mixing zone and gives back
  // what the tank loses while it has water; the mixing zone keeps the rest.
  if (vnet > 0.0) {
    mixing.volumeFt3 = transferred > 0.0 ? mixMax : std::min(mixMax, mixing.volumeFt3 + vnet);
    // What overflows a full tank is spilled: the stagnant zone holds no more
    // than the tank beyond its mixing zone (EPANET 2.3.5, measured against
    // epanet-js).
    const double spilled = std::max(0.0, stagnant.volumeFt3 + transferred - (tank.maxVolumeFt3 - mixMax));
    state.mass.outflow += spilled * stagnant.conc;
    stagnant.volumeFt3 = std::min(tank.maxVolumeFt3 - mixMax, stagnant.volumeFt3 + transferred);
  } else if (vnet < 0.0) {
    mixing.volumeFt3 = std::max(0.0, mixing.volumeFt3 + (vnet + transferred));
    stagnant.volumeFt3 = std::max(0.0, stagnant.volumeFt3 - transferred);
  }
  tank.conc = mixing.conc;
}

// Draws `volume` from the first end of a chain; the last parcel is never
// used up (it gives whatever is asked and keeps its volume), as EPANET's
// plug-flow tanks keep their outlet quality. Adds what was drawn to
// *vsum and *wsum (volume and mass).
void drawFromFirst(QualityState& state, SegmentChain& chain, double volume, double* vsum, double* wsum) {
  SegmentPool& pool = state.pool;
  while (volume > 0.0 && chain.first >= 0) {
    Segment& s = seg(pool, chain.first);
    double taken = std::min(s.volumeFt3, volume);
    if (chain.first == chain.last) taken = volume;
    *vsum += taken;
    *wsum += s.conc * taken;
    volume -= taken;
    if (volume >= 0.0 && taken >= s.volumeFt3) {
      if (chain.first != chain.last) {
        popFirst(pool, chain);
        ++state.mass.tankParcelsUsed;
      }
    } else {
      s.volumeFt3 -= taken;
    }
  }
}

// Plug flow, oldest water leaves first: inflow joins the last segment,
// outflow is drawn from the first.
void mixFifo(QualityState& state, TankQuality& tank, double vin, double win, double vnet) {
  SegmentChain& chain = tank.chain;
  if (chain.first < 0) return;
  if (vin > 0.0) {
    const double cin = win / vin;
    Segment& last = seg(state.pool, chain.last);
    if (std::fabs(last.conc - cin) < state.tolerance) last.volumeFt3 += vin;
    else pushLast(state.pool, chain, vin, cin);
  }
  // A filling tank that the hydraulic run left full spills its net inflow
  // from its oldest water besides its outflow, so lets out as much as comes
  // in (EPANET 2.3.5 through the whole quality run, measured against
  // epanet-js).
  const double vout = (tank.fullAtHydraulicEnd && vnet > 0.0) ? vin : vin - vnet;
  double vsum = 0.0, wsum = 0.0;
  drawFromFirst(state, chain, vout, &vsum, &wsum);
  if (vsum > 0.0) tank.conc = wsum / vsum;
  else tank.conc = seg(state.pool, chain.first).conc;
  if (vout > vin - vnet) state.mass.outflow += (vout - (vin - vnet)) * tank.conc;  // the spill
}

// Plug flow, newest water leaves first: the chain is a stack with its top
// at the first end.
void mixLifo(QualityState& state, TankQuality& tank, double vin, double win, double vnet) {
  SegmentChain& chain = tank.chain;
  if (chain.first < 0) return;
  const double cin = vin > 0.0 ? win / vin : 0.0;
  tank.conc = seg(state.pool, chain.first).conc;
  if (vnet > 0.0) {
    Segment& top = seg(state.pool, chain.first);
    if (std::fabs(top.conc - cin) < state.tolerance) top.volumeFt3 += vnet;
    else pushFirst(state.pool, chain, vnet, cin);
    tank.conc = seg(state.pool, chain.first).conc;
    if (tank.fullAtHydraulicEnd) {
      // Filling a tank the hydraulic run left full spills the net inflow
      // from the bottom of the stack, its oldest water (EPANET 2.3.5,
      // measured against epanet-js).
      double vsum = 0.0, wsum = 0.0;
      reverseChain(state.pool, chain);
      drawFromFirst(state, chain, vnet, &vsum, &wsum);
      reverseChain(state.pool, chain);
      state.mass.outflow += wsum;
    }
  } else if (vnet < 0.0) {
    double remaining = -vnet;
    double vsum = 0.0, wsum = 0.0;
    while (remaining > 0.0 && chain.first >= 0) {
      Segment& s = seg(state.pool, chain.first);
      double taken = std::min(s.volumeFt3, remaining);
      if (chain.first == chain.last) taken = remaining;
      vsum += taken;
      wsum += s.conc * taken;
      remaining -= taken;
      if (remaining >= 0.0 && taken >= s.volumeFt3) {
        if (chain.first != chain.last) {
          popFirst(state.pool, chain);
          ++state.mass.tankParcelsUsed;
        }
      } else {
        s.volumeFt3 -= taken;
      }
    }
    // Released water is the drawn-down parcels mixed with the inflow that
    // passed straight through.
    tank.conc = (wsum + win) / (vsum + vin);
  }
}

}  // namespace

void initTankSegments(QualityState& state, TankQuality& tank, double volumeFt3, double conc) {
  clearChain(state.pool, tank.chain);
  tank.conc = conc;
  if (tank.reservoir) return;
  if (tank.model == MixModel::TwoComp) {
    const double stagnant = std::max(0.0, volumeFt3 - tank.mixZoneMaxFt3);
    pushLast(state.pool, tank.chain, stagnant, conc);
    pushLast(state.pool, tank.chain, volumeFt3 - stagnant, conc);
  } else {
    pushLast(state.pool, tank.chain, volumeFt3, conc);
  }
}

void mixTank(QualityState& state, TankQuality& tank, double volumeIn, double massIn, double netVolume) {
  switch (tank.model) {
    case MixModel::Mixed: mixComplete(state, tank, volumeIn, massIn, netVolume); break;
    case MixModel::TwoComp: mixTwoCompartment(state, tank, volumeIn, massIn, netVolume); break;
    case MixModel::Fifo: mixFifo(state, tank, volumeIn, massIn, netVolume); break;
    case MixModel::Lifo: mixLifo(state, tank, volumeIn, massIn, netVolume); break;
  }
}

}  // namespace engine

// A simulated EtherCAT segment, written from the slave's side and as strict as hardware. It shares nothing
// with the library, so that a mistake on one side cannot cancel one on the other.
//
//     sim::Segment segment{sim::Coupler(), sim::IoModule(8, 8).WithLoopback(), sim::ServoDrive(1)};
//     sim::Adapter adapter("sim0", segment);     // what the master lists and opens
//     ...
//     segment[2].Outputs();                      // slaves count from 1
//     segment[3].Drive().Position();
//     segment.Inject(sim::LoseAnswer(), {.when = sim::IsProcessData, .count = 3});
//
// Link one of:
//     test_sim_virtual   in place of the capture library and of ravo_scheduling; virtual time
//     test_sim_library   beside the shipped library, whose capture calls it takes over; real time
//     test_sim           the segment alone, for hand-made frames; real time
//
// Everything may be called from any thread. Hooks, filters and scripts run inside the master's send, under
// the simulator's lock: they may call the simulator, but never the library or its platform layer.
// Register and process-data frames allocate nothing unless a log is on; mailbox messages do.
#pragma once

#include "tests/sim/adapter.h"
#include "tests/sim/catalog.h"
#include "tests/sim/segment.h"

#pragma once

#include <cstdint>

// The loopback address the calling thread's connections come from (127.x.y.z in host order;
// 0: whatever the system picks). Each thread of the burst stands for one PC of a lab.
void setThreadSourceAddress(std::uint32_t address);

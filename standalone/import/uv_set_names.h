// The map channel a UV set's name asks for: files written by the modelling application
// keep the channel number in the name ("UVChannel_3"), which the importer's compacted set
// numbering loses.
#pragma once

#include <string_view>

namespace standalone {

// The channel (1 .. 99) that `name` states, or 0 when it states none. Recognised, letter
// case ignored: "UVChannel_N", "UVChannelN", "map N", "Map_N", "mapN", "channel N",
// "Channel_N" (N without sign, no other characters).
int ChannelFromUVSetName(std::string_view name);

}  // namespace standalone

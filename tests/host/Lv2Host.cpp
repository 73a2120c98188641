// A small LV2 host on lilv for the host tests. It loads a plug-in found on LV2_PATH,
// sends parameter values as patch:Set messages in the first block (as a host does
// when the user picks an entry of a parameter's list of scale points), runs a few
// blocks and saves the plug-in's state to DIR/state.ttl.
//   tavu_lv2_host PLUGIN_URI DIR [PARAMETER_URI=VALUE ...]
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr size_t atomBufferBytes = 1 << 16;

// The plug-in may map URIs from its own threads.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature{this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); }};
    LV2_URID_Unmap unmapFeature{this,
                                [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMap*> (self)->unmap (urid); }};

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::deque<std::string> uris; // index = URID - 1; a deque never moves its strings, so unmap's texts stay valid
};

struct Assignment
{
    std::string property;
    float value;
};

int fail (const std::string& message)
{
    std::cerr << "tavu_lv2_host: " << message << std::endl;
    return 1;
}

int run (const char* pluginUri, const char* stateDir, const std::vector<Assignment>& assignments)
{
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);

    LilvNode* uriNode = lilv_new_uri (world, pluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        lilv_world_free (world);
        return fail (std::string ("no plug-in ") + pluginUri + " on LV2_PATH");
    }

    UridMap urids;
    auto map = [&] (const char* uri) { return urids.map (uri); };

    int32_t minBlock = 1, maxBlock = (int32_t) blockSize, nominalBlock = (int32_t) blockSize;
    float rate = (float) sampleRate;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &nominalBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), map (LV2_ATOM__Float), &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &urids.mapFeature};
    const LV2_Feature unmapFeature{LV2_URID__unmap, &urids.unmapFeature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};

    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        lilv_world_free (world);
        return fail ("cannot instantiate the plug-in");
    }

    // Every port gets a buffer: audio blocks, one float per control port (at its
    // default), and atom sequences (8-byte aligned) for the atom ports.
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    std::vector<std::vector<float>> audio;
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<LV2_Atom_Sequence*> atomInputs, atomOutputs;
    audio.reserve (numPorts);
    atoms.reserve (numPorts);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            audio.emplace_back (blockSize, 0.0f);
            lilv_instance_connect_port (instance, index, audio.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            controls[index] = defaults[index] == defaults[index] ? defaults[index] : 0.0f;
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            atoms.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms.back().data());
            (lilv_port_is_a (plugin, port, inputClass) ? atomInputs : atomOutputs).push_back (sequence);
            lilv_instance_connect_port (instance, index, sequence);
        }
        else
        {
            lilv_instance_connect_port (instance, index, nullptr);
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);

    if (atomInputs.empty() && !assignments.empty())
    {
        lilv_instance_free (instance);
        lilv_world_free (world);
        return fail ("the plug-in has no atom input for patch:Set messages");
    }

    lilv_instance_activate (instance);

    for (int block = 0; block < 4; ++block)
    {
        for (auto* sequence : atomInputs)
        {
            sequence->atom.type = map (LV2_ATOM__Sequence);
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        if (block == 0 && !assignments.empty())
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInputs.front()), atomBufferBytes);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            for (const auto& assignment : assignments)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map (assignment.property.c_str()));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, assignment.value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
        for (auto* sequence : atomOutputs)
        {
            sequence->atom.type = map (LV2_ATOM__Chunk);
            sequence->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        }
        lilv_instance_run (instance, blockSize);
    }

    LilvState* state = lilv_state_new_from_instance (
        plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, stateDir,
        [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; }, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        features);
    const int saved =
        state != nullptr ? lilv_state_save (world, &urids.mapFeature, &urids.unmapFeature, state, nullptr, stateDir, "state.ttl") : -1;

    lilv_state_free (state);
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_world_free (world);

    if (saved != 0)
        return fail (std::string ("cannot save the state to ") + stateDir);
    for (const auto& assignment : assignments)
        std::cout << "set " << assignment.property << " = " << assignment.value << '\n';
    std::cout << "saved " << stateDir << "/state.ttl" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: tavu_lv2_host PLUGIN_URI DIR [PARAMETER_URI=VALUE ...]" << std::endl;
        return 2;
    }

    std::vector<Assignment> assignments;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        const auto equals = argument.rfind ('=');
        char* end = nullptr;
        const float value = equals == std::string::npos ? 0.0f : std::strtof (argument.c_str() + equals + 1, &end);
        if (equals == std::string::npos || equals == 0 || end == argument.c_str() + equals + 1 || *end != '\0')
            return fail ("expected PARAMETER_URI=VALUE, not '" + argument + "'");
        assignments.push_back ({argument.substr (0, equals), value});
    }
    return run (argv[1], argv[2], assignments);
}

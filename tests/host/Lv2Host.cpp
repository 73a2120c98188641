// A small LV2 host on lilv for the host tests.
//   tavu_lv2_host PLUGIN_URI DIR [PARAMETER_URI=VALUE ...]
// loads a plug-in found on LV2_PATH, sends the parameter values as patch:Set messages
// in the first block (as a host does when the user picks an entry of a parameter's list
// of scale points), runs a few blocks and saves the plug-in's state to DIR/state.ttl.
//   tavu_lv2_host --cycles N PLUGIN_URI
// instantiates and frees the plug-in N times on this thread, as a host does when a
// session is opened and closed. In each real-time block every writable parameter moves
// from one end of its range to the other, so that the plug-in's message thread has
// parameter changes to pass on, and each instance is freed at a moment when that
// thread is at work.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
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
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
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

// The features the host offers; they outlive every instance made with them.
class Features
{
public:
    Features()
        : options{
              {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &minBlock},
              {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock},
              {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &nominalBlock},
              {LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), map (LV2_ATOM__Float), &rate},
              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
          }
    {
    }

    Features (const Features&) = delete;
    Features& operator= (const Features&) = delete;

    LV2_URID map (const char* uri) { return urids.map (uri); }

    UridMap urids;
    const LV2_Feature* const* list() const { return features; }

private:
    int32_t minBlock = 1, maxBlock = (int32_t) blockSize, nominalBlock = (int32_t) blockSize;
    float rate = (float) sampleRate;
    const LV2_Options_Option options[5];
    const LV2_Feature mapFeature{LV2_URID__map, &urids.mapFeature};
    const LV2_Feature unmapFeature{LV2_URID__unmap, &urids.unmapFeature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[5] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
};

// One instance of the plug-in, every port connected to a buffer of its own: audio
// blocks, one float per control port (at its default), and atom sequences (8-byte
// aligned) for the atom ports. Freed with the object.
class Instance
{
public:
    Instance (LilvWorld* world, const LilvPlugin* pluginIn, Features& featuresIn)
        : plugin (pluginIn), features (featuresIn), instance (lilv_plugin_instantiate (plugin, sampleRate, features.list()))
    {
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        controls.assign (numPorts, 0.0f);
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
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool valid() const { return instance != nullptr; }
    bool hasAtomInput() const { return !atomInputs.empty(); }

    void activate()
    {
        lilv_instance_activate (instance);
        active = true;
    }

    // One block, with the assignments as patch:Set messages at its start.
    void run (const std::vector<Assignment>& assignments)
    {
        for (auto* sequence : atomInputs)
        {
            sequence->atom.type = features.map (LV2_ATOM__Sequence);
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        if (!assignments.empty())
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &features.urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInputs.front()), atomBufferBytes);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            for (const auto& assignment : assignments)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, features.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, features.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, features.map (assignment.property.c_str()));
                lv2_atom_forge_key (&forge, features.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, assignment.value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
        for (auto* sequence : atomOutputs)
        {
            sequence->atom.type = features.map (LV2_ATOM__Chunk);
            sequence->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        }
        lilv_instance_run (instance, blockSize);
    }

    // Saves the state to DIR/state.ttl; 0 when it was saved.
    int saveState (LilvWorld* world, const char* stateDir)
    {
        LilvState* state = lilv_state_new_from_instance (
            plugin, instance, &features.urids.mapFeature, nullptr, nullptr, nullptr, stateDir,
            [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; }, nullptr,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.list());
        const int saved = state != nullptr ? lilv_state_save (world, &features.urids.mapFeature, &features.urids.unmapFeature, state,
                                                              nullptr, stateDir, "state.ttl")
                                           : -1;
        lilv_state_free (state);
        return saved;
    }

private:
    const LilvPlugin* plugin;
    Features& features;
    LilvInstance* instance;
    bool active = false;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<LV2_Atom_Sequence*> atomInputs, atomOutputs;
};

// The plug-in's writable parameters (patch:writable), each at the minimum or the
// maximum of its range.
std::vector<Assignment> writableParametersAt (LilvWorld* world, const LilvPlugin* plugin, bool maximum)
{
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNode* bound = lilv_new_uri (world, maximum ? LV2_CORE__maximum : LV2_CORE__minimum);
    std::vector<Assignment> assignments;
    // The parameters are described in the plug-in's data files, which lilv reads only on demand.
    lilv_world_load_resource (world, lilv_plugin_get_uri (plugin));
    LilvNodes* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
    LILV_FOREACH (nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, i);
        LilvNode* value = lilv_world_get (world, parameter, bound, nullptr);
        if (value != nullptr && (lilv_node_is_float (value) || lilv_node_is_int (value)))
            assignments.push_back ({lilv_node_as_uri (parameter), lilv_node_as_float (value)});
        lilv_node_free (value);
    }
    lilv_nodes_free (parameters);
    lilv_node_free (bound);
    lilv_node_free (writable);
    return assignments;
}

int saveAfterAssignments (LilvWorld* world, const LilvPlugin* plugin, const char* stateDir, const std::vector<Assignment>& assignments)
{
    Features features;
    int saved = -1;
    {
        Instance instance (world, plugin, features);
        if (!instance.valid())
            return fail ("cannot instantiate the plug-in");
        if (!instance.hasAtomInput() && !assignments.empty())
            return fail ("the plug-in has no atom input for patch:Set messages");

        instance.activate();
        for (int block = 0; block < 4; ++block)
            instance.run (block == 0 ? assignments : std::vector<Assignment>());
        saved = instance.saveState (world, stateDir);
    }

    if (saved != 0)
        return fail (std::string ("cannot save the state to ") + stateDir);
    for (const auto& assignment : assignments)
        std::cout << "set " << assignment.property << " = " << assignment.value << '\n';
    std::cout << "saved " << stateDir << "/state.ttl" << std::endl;
    return 0;
}

// The other threads of this process, each as its /proc stat file, open. Of the
// plug-in's threads only its message thread has work while nothing but parameters
// changes: it passes them on every few blocks.
class OtherThreads
{
public:
    OtherThreads()
    {
        const auto self = std::to_string ((long) syscall (SYS_gettid));
        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (tasks))
            {
                const std::string id (entry->d_name);
                if (id != "." && id != ".." && id != self)
                    if (const int fd = open (("/proc/self/task/" + id + "/stat").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0)
                        stats.push_back (fd);
            }
            closedir (tasks);
        }
    }

    ~OtherThreads()
    {
        for (const int fd : stats)
            close (fd);
    }

    OtherThreads (const OtherThreads&) = delete;
    OtherThreads& operator= (const OtherThreads&) = delete;

    // Whether one of them is running or ready to run (state R) now.
    bool oneRuns() const
    {
        for (const int fd : stats)
        {
            char line[512];
            const auto length = pread (fd, line, sizeof (line) - 1, 0);
            if (length <= 0)
                continue;
            line[length] = '\0';
            // "TID (NAME) STATE ...": the name may hold spaces and parentheses.
            const char* nameEnd = std::strrchr (line, ')');
            if (nameEnd != nullptr && nameEnd[1] == ' ' && nameEnd[2] == 'R')
                return true;
        }
        return false;
    }

private:
    std::vector<int> stats;
};

int instantiateAndFree (LilvWorld* world, const LilvPlugin* plugin, int cycles)
{
    Features features;
    const std::vector<Assignment> ends[] = {writableParametersAt (world, plugin, false), writableParametersAt (world, plugin, true)};
    if (ends[0].empty())
        return fail ("the plug-in has no writable parameters with a range");

    // Once the plug-in has started (its message thread and timer thread are set up
    // while the first blocks run), each instance is freed at a moment when another
    // thread runs: the message thread passing the parameters on. Every other instance
    // waits for the next block spinning, and so sees that thread at work on another
    // core; the others sleep until it, and so wake ahead of that thread on a core it
    // shares with them, interrupting it wherever it is (on one core, or on cores that
    // other processes keep busy, a spinning host seldom runs while that thread is
    // inside a callback). An instance that sees none is freed after half a second.
    constexpr int firstBlocks = 4, lastBlock = 48;
    const auto blockTime = std::chrono::microseconds ((int64_t) (blockSize * 1.0e6 / sampleRate));
    int freedWhileBusy = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        Instance instance (world, plugin, features);
        if (!instance.valid())
            return fail ("cannot instantiate the plug-in (cycle " + std::to_string (cycle) + ")");
        if (!instance.hasAtomInput())
            return fail ("the plug-in has no atom input for patch:Set messages");

        instance.activate();
        auto next = std::chrono::steady_clock::now();
        std::unique_ptr<OtherThreads> threads;
        const bool spin = cycle % 2 == 0;
        for (int block = 0; block < lastBlock; ++block)
        {
            instance.run (ends[block % 2]);
            next += blockTime;
            if (block == firstBlocks)
                threads = std::make_unique<OtherThreads>();
            bool busy = false;
            if (spin)
            {
                while (std::chrono::steady_clock::now() < next)
                    if (threads != nullptr && (busy = threads->oneRuns()))
                        break;
            }
            else
            {
                std::this_thread::sleep_until (next);
                busy = threads != nullptr && threads->oneRuns();
            }
            if (busy)
            {
                ++freedWhileBusy;
                break;
            }
        }
    }
    std::cout << "instantiated and freed " << cycles << " times (" << freedWhileBusy << " while the plug-in's message thread ran), "
              << ends[0].size() << " parameters moving" << std::endl;
    return 0;
}

// Runs body with the plug-in PLUGIN_URI from LV2_PATH.
template <typename Body>
int withPlugin (const char* pluginUri, Body&& body)
{
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);

    LilvNode* uriNode = lilv_new_uri (world, pluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    const int result = plugin != nullptr ? body (world, plugin) : fail (std::string ("no plug-in ") + pluginUri + " on LV2_PATH");
    lilv_world_free (world);
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    const char* const usage = "usage: tavu_lv2_host PLUGIN_URI DIR [PARAMETER_URI=VALUE ...]\n"
                              "       tavu_lv2_host --cycles N PLUGIN_URI";
    if (argc >= 2 && std::string (argv[1]) == "--cycles")
    {
        char* end = nullptr;
        const long cycles = argc == 4 ? std::strtol (argv[2], &end, 10) : 0;
        if (argc != 4 || *end != '\0' || cycles < 1 || cycles > 100000)
        {
            std::cerr << usage << std::endl;
            return 2;
        }
        return withPlugin (argv[3], [cycles] (LilvWorld* world, const LilvPlugin* plugin)
                           { return instantiateAndFree (world, plugin, (int) cycles); });
    }

    if (argc < 3)
    {
        std::cerr << usage << std::endl;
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
    return withPlugin (argv[1], [&] (LilvWorld* world, const LilvPlugin* plugin)
                       { return saveAfterAssignments (world, plugin, argv[2], assignments); });
}

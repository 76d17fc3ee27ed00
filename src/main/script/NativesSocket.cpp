// Client sockets for scripts. A socket belongs to the scripts: socketDelete releases it (and
// closes its connection), and so does unloading the script that made it.

#include "Logger.h"
#include "io/Socket.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"

namespace {

// The handle is argument 0 in each function that takes one. On null the setters do nothing, and
// the functions with a result answer false.
Socket* socketHandle(duk_context* ctx, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<Socket>(ctx, 0, caller);
}

// The bytes of a buffer argument (a plain buffer, an ArrayBuffer or a typed-array view); null
// with an error for anything else, so a plain array is never taken for an empty message.
void* bufferBytes(duk_context* ctx, duk_idx_t index, size_t& size, const char* caller) {
    // Set first, so that a refused argument leaves a defined size of 0 with the caller.
    size = 0;
    if (!duk_is_buffer_data(ctx, index)) {
        LOG_ERROR("%s(): the data must be a buffer (an ArrayBuffer or a typed array such as Uint8Array), not %s",
                  caller, duk_is_array(ctx, index) ? "a plain array" : "this value");
        return nullptr;
    }
    // The bytes still belong to the script's buffer, so they are used within the call and not kept
    // or freed. For a buffer of length 0 Duktape may return null too, and the callers then answer
    // false without touching the socket.
    return duk_get_buffer_data(ctx, index, &size);
}

duk_ret_t duk_socketNew(duk_context* ctx) {
    // OWNED hands the new socket to the handle registry, so nothing here deletes it. The script
    // holds only the handle.
    ScriptEngineDuktape::pushHandle(ctx, new Socket(), HandleRegistry::Ownership::OWNED);
    return 1;
}

duk_ret_t duk_socketDelete(duk_context* ctx) {
    // The lookup checks the handle before it is removed: one that no longer gives a socket skips
    // the removal.
    if (socketHandle(ctx, "socketDelete") != nullptr) {
        // The pointer value is turned back into a registry handle; it is not the socket's address
        // and must not be used as one.
        ScriptEngineDuktape::getInstance().getHandles().remove(HandleRegistry::fromPointer(duk_get_pointer(ctx, 0)));
    }
    return 0;
}

duk_ret_t duk_socketSetHost(duk_context* ctx) {
    if (Socket* socket = socketHandle(ctx, "socketSetHost")) {
        // Takes any value without throwing, so no string check is needed: the number 5 becomes "5"
        // and undefined becomes "undefined".
        socket->setHost(duk_safe_to_string(ctx, 1));
    }
    return 0;
}

duk_ret_t duk_socketSetPort(duk_context* ctx) {
    if (Socket* socket = socketHandle(ctx, "socketSetPort")) {
        // Wraps the value to 0 to 65535 before the cast: 65616 gives 80, and -1 becomes 4294967295
        // and then 65535. Text such as "8080" is converted to its number.
        socket->setPort(static_cast<unsigned short>(duk_to_uint32(ctx, 1) % 65536u));
    }
    return 0;
}

duk_ret_t duk_socketSetType(duk_context* ctx) {
    if (Socket* socket = socketHandle(ctx, "socketSetType")) {
        // The value is converted first, so "1", true and 1.9 also choose UDP.
        socket->setType(duk_to_uint32(ctx, 1) == 1u ? SocketType::UDP : SocketType::TCP);
    }
    return 0;
}

// Host, port and type are set on the same handle before this call. False stands for a failed
// connection and for a bad handle alike.
duk_ret_t duk_socketEstablishConnection(duk_context* ctx) {
    Socket* socket = socketHandle(ctx, "socketEstablishConnection");
    duk_push_boolean(ctx, socket != nullptr && socket->establishConnection());
    return 1;
}

duk_ret_t duk_socketCloseConnection(duk_context* ctx) {
    Socket* socket = socketHandle(ctx, "socketCloseConnection");
    duk_push_boolean(ctx, socket != nullptr && socket->closeConnection());
    return 1;
}

duk_ret_t duk_socketSendData(duk_context* ctx) {
    bool sent = false;
    if (Socket* socket = socketHandle(ctx, "socketSendData")) {
        size_t size = 0;
        if (void* bytes = bufferBytes(ctx, 1, size, "socketSendData")) {
            // The size is in bytes, not elements, and covers only the view passed: a Uint16Array
            // of 4 elements sends 8 bytes.
            sent = socket->sendData(bytes, size, 0);
        }
    }
    duk_push_boolean(ctx, sent);
    return 1;
}

duk_ret_t duk_socketReceiveData(duk_context* ctx) {
    bool received = false;
    if (Socket* socket = socketHandle(ctx, "socketReceiveData")) {
        size_t size = 0;
        if (void* bytes = bufferBytes(ctx, 1, size, "socketReceiveData")) {
            // The bytes are written straight into the script's own buffer, so its size sets the
            // limit. The script gets only true or false, not how many bytes came.
            received = socket->receiveData(bytes, size, 0);
        }
    }
    duk_push_boolean(ctx, received);
    return 1;
}

// Functions that take a handle list it first, as socketHandle expects. A new row needs the same
// order and a count that includes the handle.
const NativeFunction SOCKET_FUNCTIONS[] = {
    {"socketNew", duk_socketNew, 0,
     "",
     "a socket handle (a pointer value, not an object)",
     "Makes a client socket owned by the script."},
    {"socketDelete", duk_socketDelete, 1,
     "ptr",
     "nothing",
     "Releases the socket, closing its connection."},
    {"socketSetHost", duk_socketSetHost, 2,
     "ptr, host",
     "nothing",
     "Sets the host to connect to."},
    {"socketSetPort", duk_socketSetPort, 2,
     "ptr, port",
     "nothing",
     "Sets the port (taken modulo 65536)."},
    {"socketSetType", duk_socketSetType, 2,
     "ptr, type",
     "nothing",
     "Sets the protocol: 1 UDP, anything else TCP."},
    {"socketEstablishConnection", duk_socketEstablishConnection, 1,
     "ptr",
     "true when connected",
     "Connects to the host and port."},
    {"socketCloseConnection", duk_socketCloseConnection, 1,
     "ptr",
     "true when closed",
     "Closes the connection."},
    {"socketSendData", duk_socketSendData, 2,
     "ptr, buffer",
     "true when sent",
     "Sends the bytes of an ArrayBuffer or typed array; a plain array is refused with an error."},
    {"socketReceiveData", duk_socketReceiveData, 2,
     "ptr, buffer",
     "true when received",
     "Receives into an ArrayBuffer or typed array, up to its size."},
};

}  // namespace

void bindSocketFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SOCKET_FUNCTIONS);
}

NativeFamilyTables getSocketTables() {
    return nativeFamilyTables("Sockets", SOCKET_FUNCTIONS);
}

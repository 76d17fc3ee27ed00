/*
 * Socket.js - a blocking TCP or UDP client socket, one peer per socket.
 *
 *     var socket = new Socket();
 *     socket.setHost("127.0.0.1"); socket.setPort(5000); socket.setType(SocketType.UDP);
 *     if (socket.establishConnection()) { socket.sendData(new Uint8Array([1, 2, 3])); }
 *     socket.delete();
 *
 * Buffers are interpreter buffers (ArrayBuffer, typed arrays); a receive fills the given
 * buffer in place and is true only when it was filled completely. Connecting, sending and
 * receiving block the frame until the peer answers, for at most 3 seconds.
 */

var SocketType = {
    UDP: 1,
    TCP: 0
};

var Socket = function () {
    this.ptr = socketNew();
};

Socket.prototype["delete"] = function () {
    socketDelete(this.ptr);
    this.ptr = undefined;
};

Socket.prototype.setHost = function (host) {
    socketSetHost(this.ptr, host);
};

Socket.prototype.setPort = function (port) {
    socketSetPort(this.ptr, port);
};

Socket.prototype.setType = function (type) {
    socketSetType(this.ptr, type);
};

Socket.prototype.establishConnection = function () {
    return socketEstablishConnection(this.ptr);
};

Socket.prototype.closeConnection = function () {
    return socketCloseConnection(this.ptr);
};

Socket.prototype.sendData = function (buffer) {
    return socketSendData(this.ptr, buffer);
};

Socket.prototype.receiveData = function (buffer) {
    return socketReceiveData(this.ptr, buffer);
};

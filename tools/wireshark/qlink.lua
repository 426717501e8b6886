-- Wireshark dissector for Q-Link bus packets in the captures CD-Probar records: pcapng files
-- with link type 147 (DLT_USER0), one packet per block, its bytes as decoded from the frame
-- (type byte, two header bytes, data, check byte last).
--
-- Use: copy this file to the personal Lua plugin folder (Help > About Wireshark > Folders,
-- usually ~/.local/lib/wireshark/plugins/), or load it for one run:
--   wireshark -X lua_script:qlink.lua capture.pcapng
--   tshark -X lua_script:qlink.lua -r capture.pcapng -Y 'qlink.check_ok == 0'
--
-- Frames the interface closed with EOT carry link error counts, not a bus packet; the recorder
-- marks them with a block comment "link error counts: ...", and they are shown as such.

local qlink = Proto("qlink", "Q-Link bus packet")

-- Packet kinds, most specific first: the first that matches names the packet. A kind matches
-- when the type byte is `type` (or `type` is -1), byte `codeIndex` is `code` and, where
-- `subIndex` is not 0, byte `subIndex` is `sub`; never when the packet (its bytes as decoded,
-- check byte included) is too short for a byte the kind reads. The list is the protocol core's
-- (PacketKinds() in src/qlink/packet_names.cpp); a test compares both entry by entry.
local kinds = {
  -- type, codeIndex, code, subIndex, sub, name
  { 0x55, 1, 0xC0, 0, 0, "boot connect" },
  { 0x55, 1, 0xC1, 0, 0, "boot geometry" },
  { 0x55, 1, 0xC2, 0, 0, "boot chunk" },
  { 0x55, 1, 0xC3, 0, 0, "boot chunk ack" },
  { 0x56, 2, 0x10, 0, 0, "version reply" },
  { 0x56, 2, 0x00, 4, 0x10, "version query" },
  { 0x52, 1, 0x50, 2, 0x00, "remote key" },
  { 0x60, 2, 0x49, 0, 0, "screen data" },
  { -1, 2, 0x49, 3, 0x49, "screen request" },
  { -1, 2, 0x83, 0, 0, "room entry" },
  { -1, 2, 0x34, 0, 0, "room table request" },
  { -1, 2, 0xF6, 0, 0, "room list source" },
  { -1, 2, 0x09, 3, 0x09, "counter request" },
  { -1, 2, 0x09, 3, 0x0A, "counter block" },
  { -1, 2, 0x09, 3, 0x0B, "counter clear" },
  { -1, 2, 0x09, 3, 0x10, "speaker band" },
  { -1, 2, 0x09, 3, 0x14, "speaker output" },
  { -1, 2, 0x0C, 3, 0x01, "scene store" },
  { -1, 2, 0x0C, 3, 0x02, "scene recall" },
  { -1, 2, 0x0C, 3, 0x03, "scene name request" },
  { -1, 2, 0x0C, 3, 0x04, "scene word request" },
  { -1, 2, 0x9A, 0, 0, "scene name" },
  { -1, 2, 0x9B, 0, 0, "scene word" },
  { -1, 2, 0x50, 0, 0, "command message" },
  { -1, 2, 0x1A, 0, 0, "forwarded command" },
  { -1, 2, 0xA3, 0, 0, "status" },
  { -1, 2, 0x2F, 0, 0, "report" },
  { -1, 2, 0x23, 0, 0, "status request" },
  { -1, 2, 0x06, 0, 0, "report request" },
  { -1, 2, 0x14, 0, 0, "forward address" },
  { -1, 2, 0x1E, 0, 0, "room name" },
  { -1, 2, 0x33, 0, 0, "selection changed" },
  { 0x43, 0, 0x43, 0, 0, "drive command" },
  { 0x53, 0, 0x53, 0, 0, "drive event" },
}

local destinations = {
  [0xFF] = "every unit",
  [0x7F] = "every room",
  [0x55] = "boot loader",
  [0x56] = "version",
}

local fields = {
  type = ProtoField.uint8("qlink.type", "Type / destination", base.HEX, destinations),
  src = ProtoField.uint8("qlink.src", "Source / header byte 1", base.HEX),
  cmd = ProtoField.uint8("qlink.cmd", "Command", base.HEX),
  len = ProtoField.uint16("qlink.len", "Data length", base.DEC),
  data = ProtoField.bytes("qlink.data", "Data"),
  check = ProtoField.uint8("qlink.check", "Check byte", base.HEX),
  check_ok = ProtoField.bool("qlink.check_ok", "Check byte good"),
  name = ProtoField.string("qlink.name", "Name"),
  overrun = ProtoField.uint8("qlink.errors.overrun", "Overrun errors", base.DEC),
  overflow = ProtoField.uint8("qlink.errors.overflow", "Overflow errors", base.DEC),
  crc = ProtoField.uint8("qlink.errors.crc", "CRC errors", base.DEC),
}
qlink.fields = {
  fields.type, fields.src, fields.cmd, fields.len, fields.data, fields.check, fields.check_ok,
  fields.name, fields.overrun, fields.overflow, fields.crc,
}

local experts = {
  check_wrong = ProtoExpert.new("qlink.check_wrong", "Check byte wrong", expert.group.CHECKSUM,
                                expert.severity.WARN),
  short = ProtoExpert.new("qlink.short", "Short packet", expert.group.MALFORMED, expert.severity.WARN),
}
qlink.experts = { experts.check_wrong, experts.short }

-- The block comment of the frame, where the running Wireshark has the field.
local ok_comment, frame_comment = pcall(Field.new, "frame.comment")
if not ok_comment then frame_comment = nil end

local function byte_at(tvb, i)
  return tvb:range(i, 1):uint()
end

local function kind_matches(kind, tvb, count)
  local type, code_index, code, sub_index, sub = kind[1], kind[2], kind[3], kind[4], kind[5]
  if count <= code_index or (sub_index ~= 0 and count <= sub_index) then return false end
  if type >= 0 and byte_at(tvb, 0) ~= type then return false end
  if byte_at(tvb, code_index) ~= code then return false end
  return sub_index == 0 or byte_at(tvb, sub_index) == sub
end

local function packet_name(tvb, count)
  if count <= 0 then return nil end
  for _, kind in ipairs(kinds) do
    if kind_matches(kind, tvb, count) then return kind[6] end
  end
  return nil
end

local function is_link_error_frame()
  if not frame_comment then return false end
  for _, comment in ipairs({ frame_comment() }) do
    if tostring(comment.value):find("^link error counts") then return true end
  end
  return false
end

local function hex_bytes(tvb, first, last)
  local parts = {}
  for i = first, last do parts[#parts + 1] = string.format("%02X", byte_at(tvb, i)) end
  return table.concat(parts, " ")
end

local function dissect_link_errors(tvb, tree, count)
  local item = tree:add(qlink, tvb(0, count), "Q-Link link error counts")
  local counters = { fields.overrun, fields.overflow, fields.crc }
  local info = {}
  local labels = { "overrun", "overflow", "crc" }
  for i = 0, math.min(count, 3) - 1 do
    item:add(counters[i + 1], tvb(i, 1))
    info[#info + 1] = labels[i + 1] .. " " .. byte_at(tvb, i)
  end
  if count < 3 then item:add_proto_expert_info(experts.short, "Short frame: " .. count .. " of 3 counts") end
  return "link error counts: " .. (#info > 0 and table.concat(info, ", ") or "none")
end

local function dissect_packet(tvb, pinfo, tree, count)
  if count == 0 then
    local item = tree:add(qlink, tvb(), "Q-Link packet, empty")
    item:add_proto_expert_info(experts.short, "Empty packet: no check byte")
    return "empty packet"
  end

  local item = tree:add(qlink, tvb(0, count), "Q-Link packet")
  -- The last byte is the check byte; the bytes before it are the type, two header bytes, data.
  local body = count - 1
  if body >= 1 then item:add(fields.type, tvb(0, 1)) end
  if body >= 2 then item:add(fields.src, tvb(1, 1)) end
  if body >= 3 then item:add(fields.cmd, tvb(2, 1)) end
  local data_length = math.max(body - 3, 0)
  if body >= 3 then
    item:add(fields.len, tvb(3, data_length), data_length)
    if data_length > 0 then item:add(fields.data, tvb(3, data_length)) end
  end

  local xor = 0
  for i = 0, count - 1 do xor = bit.bxor(xor, byte_at(tvb, i)) end
  local good = xor == 0
  local check_item = item:add(fields.check, tvb(count - 1, 1))
  check_item:append_text(good and " [good]" or " [wrong]")
  local verdict = item:add(fields.check_ok, tvb(count - 1, 1), good)
  verdict:set_generated()
  if not good then
    verdict:add_proto_expert_info(experts.check_wrong,
      string.format("Check byte wrong: the XOR of all bytes is %02X, not 00", xor))
  end
  if body < 3 then
    item:add_proto_expert_info(experts.short, "Short packet: " .. count .. " bytes, a packet has at least 4")
  end

  local name = packet_name(tvb, count)
  if name then
    local name_item = item:add(fields.name, name)
    name_item:set_generated()
    item:append_text(", " .. name)
  end

  local info = hex_bytes(tvb, 0, math.min(count, 3) - 1)
  if name then info = info .. "  " .. name end
  if not good then info = info .. "  [check byte wrong]" end
  return info
end

function qlink.dissector(tvb, pinfo, tree)
  local count = tvb:len()
  pinfo.cols.protocol = "Q-Link"
  local info
  if count > 0 and is_link_error_frame() then
    info = dissect_link_errors(tvb, tree, count)
  else
    info = dissect_packet(tvb, pinfo, tree, count)
  end
  pinfo.cols.info = info
  return count
end

local user0 = (wtap_encaps and wtap_encaps.USER0) or (wtap and wtap.USER0) or 45
DissectorTable.get("wtap_encap"):add(user0, qlink)

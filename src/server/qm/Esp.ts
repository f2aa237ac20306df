<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Can not access data bus</source>
        <translation>No se puede acceder al bus de datos</translation>
    </message>
    <message>
        <source>Can not receive frame</source>
        <translation>No se puede recibir la trama</translation>
    </message>
    <message>
        <source>Can not send frame</source>
        <translation>No se puede enviar la trama</translation>
    </message>
    <message>
        <source>Circuit breaker tripped</source>
        <translation>Se ha disparado el disyuntor</translation>
    </message>
    <message>
        <source>Data bus error</source>
        <translation>Error del bus de datos</translation>
    </message>
    <message>
        <source>Device does not respond</source>
        <translation>El dispositivo no responde</translation>
    </message>
    <message>
        <source>Initialization error</source>
        <translation>Error de inicialización</translation>
    </message>
    <message>
        <source>Invalid task</source>
        <translation>Tarea no válida</translation>
    </message>
    <message>
        <source>Low external supply voltage</source>
        <translation>Tensión de alimentación externa baja</translation>
    </message>
    <message>
        <source>Low internal supply voltage</source>
        <translation>Tensión de alimentación interna baja</translation>
    </message>
    <message>
        <source>Open circuit</source>
        <translation>Circuito abierto</translation>
    </message>
    <message>
        <source>Running another task</source>
        <translation>Se está ejecutando otra tarea</translation>
    </message>
    <message>
        <source>Running system recovery</source>
        <translation>Se está ejecutando la recuperación del sistema</translation>
    </message>
    <message>
        <source>Supply manager detected high output current</source>
        <translation>El gerente de abastecimiento detectó una corriente de salida alta</translation>
    </message>
    <message>
        <source>Supply manager detected invalid external supply voltage</source>
        <translation>El gerente de abastecimiento detectó una tensión de alimentación externa no válida</translation>
    </message>
    <message>
        <source>Too high output power</source>
        <translation>Potencia de salida demasiado alta</translation>
    </message>
    <message>
        <source>Transmitter detected discharger failure</source>
        <translation>El transmisor detectó un fallo del descargador</translation>
    </message>
    <message>
        <source>Transmitter detected high temperature</source>
        <translation>El transmisor detectó una temperatura alta</translation>
    </message>
    <message>
        <source>Transmitter detected long pulse</source>
        <translation>El transmisor detectó un pulso demasiado largo</translation>
    </message>
    <message>
        <source>Transmitter detected short circuit</source>
        <translation>El transmisor detectó un cortocircuito</translation>
    </message>
    <message>
        <source>Transmitter does not work</source>
        <translation>El transmisor no funciona</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>Wrong transmitter connection</source>
        <translation>Conexión incorrecta del transmisor</translation>
    </message>
    <message>
        <source>Supply manager</source>
        <translation>Gerente de Abastecimiento</translation>
    </message>
    <message>
        <source>Transmitter</source>
        <translation>Transmisor</translation>
    </message>
    <message>
        <source>Switch</source>
        <translation>Conmutador</translation>
    </message>
    <message>
        <source>Output current receiver</source>
        <translation>Receptor de corriente de salida</translation>
    </message>
    <message>
        <source>Input voltage receiver</source>
        <translation>Receptor de tensión de entrada</translation>
    </message>
    <message>
        <source>LH transceiver</source>
        <translation>Transceptor LH</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
</context>
<context>
    <name>CrashThread</name>
    <message>
        <source>Mining bitcoin...</source>
        <translation>Minando bitcoins...</translation>
    </message>
    <message>
        <source>Trying to switch off the transmitter...</source>
        <translation>Intentando apagar el transmisor...</translation>
    </message>
    <message>
        <source>Trying to switch off the transmitter controller...</source>
        <translation>Intentando apagar el controlador del transmisor...</translation>
    </message>
    <message>
        <source>Trying to switch off the switches...</source>
        <translation>Intentando apagar los conmutadores...</translation>
    </message>
    <message>
        <source>Trying to switch off the receivers...</source>
        <translation>Intentando apagar los receptores...</translation>
    </message>
    <message>
        <source>Trying to switch off the supply...</source>
        <translation>Intentando apagar la alimentación...</translation>
    </message>
</context>
<context>
    <name>LabThread</name>
    <message>
        <source>Channel</source>
        <translation>Canal</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Ciclo</translation>
    </message>
    <message>
        <source>Deviation</source>
        <translation>Desviación</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FALLO</translation>
    </message>
    <message>
        <source>Input voltage</source>
        <translation>Tensión de entrada</translation>
    </message>
    <message>
        <source>Ohm</source>
        <translation>Ohm</translation>
    </message>
    <message>
        <source>Output current</source>
        <translation>Corriente de salida</translation>
    </message>
    <message>
        <source>Output power</source>
        <translation>Potencia de salida</translation>
    </message>
    <message>
        <source>Output voltage</source>
        <translation>Tensión de salida</translation>
    </message>
    <message>
        <source>Relays</source>
        <translation>Relés</translation>
    </message>
    <message>
        <source>Resistance</source>
        <translation>Resistencia</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>Fila</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>backward</source>
        <translation>inverso</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>directo</translation>
    </message>
    <message>
        <source>kOhm</source>
        <translation>kOhm</translation>
    </message>
    <message>
        <source>mA</source>
        <translation>mA</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>negative</source>
        <translation>negativa</translation>
    </message>
    <message>
        <source>positive</source>
        <translation>positiva</translation>
    </message>
</context>
</TS>

-- One hourly value as the import writes it: connection probe, slot seek, write.
-- :varids comes from pgbench -D; slots are random hours from 2030 on, so most writes add a row.
\set varid random(1, :varids)
\set slot random(0, 87599)
\set value random(0, 99999)
select count(id) from approvalini;
SELECT * FROM seekfddh(timestamp '2030-01-01' + :slot * interval '1 hour', :varid,
                       timestamp '2030-01-01' + :slot * interval '1 hour',
                       timestamp '2030-01-01' + (:slot + 1) * interval '1 hour');
SELECT * FROM writeddh(timestamp '2030-01-01' + :slot * interval '1 hour', :varid, :value / 1000.0,
                       (:value / 1000.0)::varchar, 'VIA_K47105',
                       timestamp '2030-01-01' + :slot * interval '1 hour',
                       timestamp '2030-01-01' + (:slot + 1) * interval '1 hour', 1);

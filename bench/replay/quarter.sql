-- One 15-minute value as the import writes it: connection probe, slot seek, write.
\set varid random(1, :varids)
\set slot random(0, 350399)
\set value random(0, 99999)
select count(id) from approvalini;
SELECT * FROM seekfddf(timestamp '2030-01-01' + :slot * interval '15 minutes', :varid,
                       timestamp '2030-01-01' + :slot * interval '15 minutes',
                       timestamp '2030-01-01' + (:slot + 1) * interval '15 minutes');
SELECT * FROM writeddf(timestamp '2030-01-01' + :slot * interval '15 minutes', :varid, :value / 1000.0,
                       (:value / 1000.0)::varchar, 'VIA_K47105',
                       timestamp '2030-01-01' + :slot * interval '15 minutes',
                       timestamp '2030-01-01' + (:slot + 1) * interval '15 minutes', 1);
